#pragma once
// The lines the calling child writes to rotorcheck, one record each: a tag
// and its fields, tab-separated, with tabs, line ends and backslashes
// escaped so that any text (UTF-8) fits on one line. Portable.
#include "reports/Report.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ChildTag {
inline constexpr std::string_view Ready = "ready"; // the child runs
inline constexpr std::string_view Loaded =
    "loaded"; // the library loaded; field: what its start-up changed
inline constexpr std::string_view LoadFailed = "load-failed"; // fields: why not, Windows' error
inline constexpr std::string_view Called = "called";          // fields: an outcome
// At any time, from the faulting thread: ThreadRecords.h's fields.
inline constexpr std::string_view ThreadFault = "thread-fault";
// After the settle time: each thread still running, then the end of the calls.
inline constexpr std::string_view ThreadRunning = "thread-running";
inline constexpr std::string_view Settled = "settled";
// The thread the child calls on ended during a step; field: its exit code.
inline constexpr std::string_view ThreadEnded = "thread-ended";
// The child cannot report on; field: why.
inline constexpr std::string_view Broken = "report-broken";
} // namespace ChildTag

// One line, its ending "\n" included.
std::string EncodeRecord(std::string_view tag, const std::vector<std::string> &fields = {});
// The tag first, then the fields; a line without its "\n".
std::vector<std::string> DecodeRecord(std::string_view line);

// A call's outcome as record fields, and back (nothing when they do not fit).
std::vector<std::string> OutcomeFields(const CallOutcome &outcome);
std::optional<CallOutcome> OutcomeFromFields(const std::vector<std::string> &fields,
                                             std::size_t first);
