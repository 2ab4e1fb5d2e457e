#pragma once
// What one check found, and its two renderings: text for people, one JSON
// object for scripts. Portable: the Windows side fills it in.
#include "EntryCheck.h"
#include "guard/floating/FloatingPointHosts.h"
#include "reports/LibraryOutput.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A value the window would show after the call, in the control that shows it.
struct ShownValue {
  std::string control; // "ebResult", "ledResult", "message box"
  std::string text;    // UTF-8
  bool quoted = true;  // a text, rather than a state such as "on"
};

struct CallOutcome {
  // NotReturned, EndedProcess and EndedThread: the entry did not come back
  // to its caller (the calls run in a process of their own, which was ended
  // or ended itself, or whose calling thread the entry ended). Breach: it
  // came back, having broken its call's contract. NotLoaded: an entry before
  // ended its process, and the library did not load again for this one.
  // FaultedAfterReturning: it returned, and then a thread it started faulted
  // (one that faulted while the call ran makes it Faulted). ReportBroken: the
  // library broke the stream of records that the calling process reports
  // each call in, during this call or one before.
  enum class Kind {
    NotMade,
    Returned,
    Faulted,
    Breach,
    NotFound,
    NotReturned,
    EndedProcess,
    NotLoaded,
    FaultedAfterReturning,
    EndedThread,
    ReportBroken
  };
  Kind kind = Kind::NotMade;
  std::string expression;        // "Multiply(123.456, 456.789)"
  std::vector<ShownValue> shown; // when Returned
  std::string message;           // the fault (Faulted), or why not made / not found
  std::string fix;               // for an entry that broke its call's contract: what to change
  std::uint32_t exitCode = 0;    // EndedProcess, EndedThread: the process's or thread's exit code
  unsigned timeoutSeconds = 0;   // NotReturned: how long it was given
  LibraryOutput output{};        // what the library wrote during the call
};

// Who tells an outcome: the check itself (no call was made), the calling
// child in its record (the call came back), the way the child ended (the
// call took it down), or the child's record of a fault on a thread the call
// started.
enum class OutcomeSource { Check, Child, ChildsEnd, ChildsThreads };

// How each outcome reads and whether it is something to fix: the one rule
// that the text, the JSON, the JUnit report, the exit status and the reading
// of the child's records all follow.
struct OutcomeTraits {
  CallOutcome::Kind kind;
  std::string_view key;   // in the JSON report: "not_returned"
  std::string_view label; // in the text report, before the message: "DOES NOT RETURN"
  bool fails;             // something to fix
  bool fault;             // its message names a fault ("fault" in JSON), not a reason
  OutcomeSource source;
};

// One row per outcome.
std::span<const OutcomeTraits> OutcomeTable();
const OutcomeTraits &TraitsOf(CallOutcome::Kind kind);

// Every outcome but "returned" and "not made": something to fix.
bool CallFailed(const CallOutcome &call);

struct EntryRow {
  EntryVerdict verdict;
  CallOutcome call;
};

// A DLL that the library needs, directly or through another, and that would
// keep it from loading (or, delay-loaded, from running the call that needs it).
struct DependencyFinding {
  enum class Kind { Missing, MissingFunction, OtherArchitecture, NotValidImage };
  Kind kind = Kind::Missing;
  bool delayLoaded = false;       // a warning: needed only when one of its functions is called
  std::vector<std::string> chain; // from the library to the DLL concerned
  // MissingFunction: what the last but one needs from the last and it lacks
  // ("GetTickCount64", "ordinal 12"), all of them in one finding.
  std::vector<std::string> functions;
  std::string foundAt; // MissingFunction, OtherArchitecture, NotValidImage: the file found
  std::string message; // after the chain: "not found"
  std::string fix;
  // The other DLLs that need the same one (a diamond): the chain from the
  // library to each of them.
  std::vector<std::vector<std::string>> alsoNeededBy{};
};

struct DependencyCheck {
  bool made = false;               // the import tables were read
  bool delayLoads = false;         // some DLL is delay-loaded
  std::vector<std::string> needed; // every DLL needed, in the order first met
  std::vector<DependencyFinding> findings;
};

enum class FileProblem { None, NotFound, Unreadable, NotValidPe };

// What the library did to its host outside any one entry's call: a fault on
// a thread its start-up (or no call) started, a process exit it keeps from
// ending, a process that ended after the calls had all returned. Each is a
// reason the program cannot keep the library loaded, and fails its loading.
struct HostFinding {
  enum class Kind { ThreadFault, ExitHangs, EndedAfterCalls };
  Kind kind = Kind::ThreadFault;
  std::string message;
  std::string fix;
};

// How each reads: the one table the text, JSON and JUnit reports follow.
struct HostFindingTraits {
  HostFinding::Kind kind;
  std::string_view key;     // in the JSON report: "exit_hangs"
  std::string_view label;   // the text report's row: "Exit"
  std::string_view summary; // in the result line: "it hangs the host's exit"
};
const HostFindingTraits &TraitsOf(HostFinding::Kind kind);

// A test case that a run adds beyond the entries' own: a case of a case
// file, or the edge sweep of one entry (see answers/).
struct AddedCase {
  std::string name;
  std::string failureType; // empty when it passed
  std::string failure;     // one line
  std::string details;
  std::string output;
};

// What the checks of a library's answers add to the report: a section of
// the text report, members of the JSON object, test cases and the verdict.
struct AddedChecks {
  std::string text;        // before the result line
  std::string jsonMembers; // "\"cases\":[...]", comma-separated
  std::vector<AddedCase> testCases;
  std::string summary; // for the result line, when something failed: "2 of 9 cases failed"
  bool fails = false;
};

enum class CallsState {
  Made,
  NotRequested,         // --no-call
  NotNamedRotor,        // the program would not load a file of another name
  ArchitectureMismatch, // the program cannot load it at all
  LoadFailed,           // LoadLibraryW refused it
};

struct CheckReport {
  std::string file;     // UTF-8 path; empty when nothing was found
  std::string fileName; // "rotor.dll"
  std::string foundHow; // "found in the program's folder", "given on the command line"
  FileProblem problem = FileProblem::None;
  std::string problemMessage; // a whole sentence when problem != None
  std::uint16_t libraryMachine = 0;
  std::uint16_t programMachine = 0;
  std::string otherEdition; // the edition that loads it, when the architectures differ
  std::vector<EntryRow> rows;
  CallsState calls = CallsState::NotRequested;
  std::string callsNote; // why no calls were made, or how they were made
  std::string host{
      DefaultFloatingPointHost.name}; // whose floating-point control the calls ran under (--host)
  std::vector<std::string> notes;
  DependencyCheck dependencies;
  std::vector<HostFinding> hostFindings;
  LibraryOutput outputOutsideCalls; // written as it loaded or unloaded
  AddedChecks added;                // --cases, --sweep
  // What the run was asked for and could not do, each making the exit
  // status 2: "cannot write the JUnit report to X", "nothing recorded: ...".
  std::vector<std::string> runFailures;
  int leastStatus = 0; // 2 also when an older build to compare could not be read
};

// The library cannot be loaded as the program would load it: the file, its
// architecture, a DLL it needs at start, Windows' own verdict or what it did
// to its host (HostFinding). The JUnit case for loading fails exactly then
// (and "loads_ok" is false).
bool LoadingFails(const CheckReport &report);
// A delay-loaded DLL would fail the call that first needs it: the library
// loads, but this is something to fix, with a JUnit case of its own.
bool DelayLoadingFails(const CheckReport &report);
// The entry's row is something to fix: its export or its call. Its JUnit
// case fails exactly then.
bool RowFails(const EntryRow &row);

// 0: all six exported exactly and every call made returned; 1: anything to
// fix; 2: no file, an unreadable one or not a valid PE, or something the run
// was asked for that it could not do. The one status every rendering states
// and the process exits with.
int ExitStatus(const CheckReport &report);

// "rotor.dll is 64-bit; TessarinTest is 32-bit and cannot load it", or, with
// the other edition at hand, "rotor.dll is 64-bit; this TessarinTest is
// 32-bit: use x64\TessarinTest.exe".
std::string ArchitectureSentence(const CheckReport &report);

std::string RenderText(const CheckReport &report);
std::string RenderJson(const CheckReport &report);
// One entry's row of the text report, with its fix and call lines.
std::string RenderRow(const EntryRow &row);
// What the library wrote, under heading, each line after margin: one line
// "heading (15 bytes): text", or the heading and the first lines below it.
std::string RenderLibraryOutput(const std::string &heading, const LibraryOutput &output,
                                const std::string &margin);
inline constexpr const char *OutputOutsideCallsHeading = "Output outside the calls";
// JUnit XML: one test suite, a test case for the library's loading and one per entry.
std::string RenderJunit(const CheckReport &report);

// "rotor.dll → helper.dll → VCRUNTIME140.dll: not found"
std::string DescribeFinding(const DependencyFinding &finding);
// "rotor.dll → helper.dll"
std::string DescribeChain(const std::vector<std::string> &chain);
