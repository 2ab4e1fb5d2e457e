#pragma once
// What the calling child tells of the threads the library started, and how
// that changes the report. The child keeps the library loaded for a settle
// time after its last call, and tells every fault on any of those threads
// (each thread then ended, the process going on) and, at the end, the
// threads still running. A fault belongs to the call during which its thread
// was started, or to the library's start-up. Portable.
#include "reports/Report.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ThreadPhaseKey {
inline constexpr std::string_view Call = "call";
inline constexpr std::string_view Startup = "start-up";
inline constexpr std::string_view Outside = "outside";
inline constexpr std::string_view Unknown = "unknown";
} // namespace ThreadPhaseKey

struct ThreadFaultRecord {
  std::string phase;        // a ThreadPhaseKey
  std::string entry;        // the call's entry, "Add"
  bool during = false;      // its call (or the start-up) still ran when it faulted
  std::string when;         // "during the call of "Add" in rotor.dll"
  std::string where;        // "at address ... in module 'rotor.dll'", or ""
  std::string words;        // the fault, as a guarded call's error names it
  std::string filterModule; // the module whose own filter was called first, or ""
};

struct RunningThreadRecord {
  std::string when;
  std::string where;
};

// Fields after the tag, and back (nothing when they do not fit).
std::vector<std::string> ThreadFaultFields(const ThreadFaultRecord &fault);
std::optional<ThreadFaultRecord> ThreadFaultFromFields(const std::vector<std::string> &fields,
                                                       std::size_t first);
std::vector<std::string> RunningThreadFields(const RunningThreadRecord &thread);
std::optional<RunningThreadRecord> RunningThreadFromFields(const std::vector<std::string> &fields,
                                                           std::size_t first);

// What every thread fault is told to fix.
extern const char *const ThreadFaultFix;

// The fault told where it belongs: call is the outcome of the call its
// thread was started in (nullptr when none was: a start-up's thread, or one
// started outside the calls), whose kind it changes when the call had
// returned; else it is a host finding, or a note beside a call that failed
// already.
void TellThreadFault(const ThreadFaultRecord &fault, CallOutcome *call,
                     std::vector<HostFinding> &hostFindings, std::vector<std::string> &notes);

// The note for a thread still running settleSeconds after the last call.
std::string RunningThreadNote(const RunningThreadRecord &thread, const std::string &library,
                              unsigned settleSeconds);

// The host findings for a process that did not end within timeoutSeconds of
// the end of its calls, and for one that ended with code after they all
// returned.
HostFinding ExitHangFinding(const std::string &library, unsigned timeoutSeconds);
HostFinding EndedAfterCallsFinding(const std::string &library, const std::string &exitCodeText);
