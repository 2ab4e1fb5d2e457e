#pragma once
// Turning a fault recorded inside a guarded call into the program's error.
#include "GuardFrame.h"

#include <string>

// The file name (no folder) of the module whose image holds address, or ""
// when no module does.
std::wstring ModuleFileNameAt(const void *address);

[[noreturn]] void RaiseFault(const RecordedFault &fault);
