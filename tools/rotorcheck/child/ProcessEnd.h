#pragma once
// How an entry that did not come back to its caller is reported: one that
// hung past the time limit, and one that ended the process it ran in, with
// the exit code read as people read it. Portable: the Windows side fills in
// the codes.
#include "reports/Report.h"

#include <cstdint>
#include <string>
#include <string_view>

// Codes from 0x80000000 up are the system's exception (status) codes: a
// process that ends with one was ended by an exception nothing handled.
bool IsExceptionCode(std::uint32_t code);

// "exit code 3", "exit code 0xC000001D (illegal instruction)".
std::string ExitCodeText(std::uint32_t code);

// The outcome of the call of entry (its exported name), shown as expression, that had
// not returned after timeoutSeconds, its process then ended.
CallOutcome NotReturnedOutcome(std::string_view entry, std::string expression,
                               unsigned timeoutSeconds);

// The outcome of the call during which the process ended with code.
CallOutcome EndedProcessOutcome(std::string_view entry, std::string expression, std::uint32_t code);

// The outcome of the call that ended the thread it was called on (with
// ExitThread, say) with code; the calling process then ended.
CallOutcome EndedThreadOutcome(std::string_view entry, std::string expression, std::uint32_t code);

// The outcome of a call whose report the library broke (why, during it) or
// that was not made because it had broken it before (why empty).
CallOutcome ReportBrokenOutcome(std::string expression, const std::string &why);
