#pragma once
// rotorcheck's end of the record pipe (the child's end is ChildEnd.h): the
// entry calls made in child processes of rotorcheck (the same executable, in
// its calling mode), so that an entry that hangs or ends its
// process takes only that child down: a hung one is ended after the time
// limit, and the entries after it are called in a new child.
#include "EntryCheck.h"
#include "guard/floating/FloatingPointHosts.h"
#include "reports/Report.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct CallsInChildren {
  std::string loadError;             // why the library could not be loaded; then no calls
  DWORD loadErrorCode = 0;           // Windows' error, when it refused to load it
  std::vector<CallOutcome> outcomes; // otherwise one per entry, in the order asked
  std::string startupChange;         // what the library's start-up changed, in words, or ""
  LibraryOutput outputOutsideCalls;  // what it wrote as it loaded and unloaded
  // Faults on threads of the library's outside its calls, an exit that
  // hangs; and notes: threads still running at the end, faults beside a
  // call that failed already.
  std::vector<HostFinding> hostFindings;
  std::vector<std::string> notes;
};

// One call a child makes, as the report names it when the child never
// reports it: its entry and the call in words.
struct ChildCall {
  std::string entry;
  std::string expression;
};
// The child's arguments after the library's path, for the calls from first on.
using ChildCallArguments = std::function<std::vector<std::wstring>(std::size_t first)>;

// Loads the library at path in a child and makes the calls there, each
// within timeoutSeconds, under host's floating-point control (each child
// chooses it before it loads the library): the child is told them by
// arguments (CaseRun.h
// makes them). A child that settles (the check's) is waited for
// settleSeconds more at its end.
CallsInChildren RunCallsInChildren(const std::wstring &path, const std::vector<ChildCall> &calls,
                                   const ChildCallArguments &arguments, unsigned timeoutSeconds,
                                   const FloatingPointHost &host, unsigned settleSeconds);
