#pragma once
// Turning a fault recorded inside a guarded call into the program's error.
#include "guard/faults/GuardFrame.h"

#include <string>
#include <string_view>

// The file name (no folder) of the module whose image holds address, or ""
// when no module does.
std::wstring ModuleFileNameAt(const void *address);

// Said of a fault whose foreign frames had to be abandoned without
// unwinding them.
constexpr std::wstring_view CleanupSkippedSentence =
    L"The library's own clean-up (its finally blocks and destructors) could not run";

[[noreturn]] void RaiseFault(const RecordedFault &fault);

// The message RaiseFault's error carries, for a fault that is told rather
// than raised (one on a thread of the library's own).
std::wstring FaultMessage(const RecordedFault &fault);
