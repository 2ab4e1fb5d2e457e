#pragma once
// The calling child's loop: rotorcheck --call-child PIPE GO PATH
// (--check-calls|--case-calls) FILE FIRST loads PATH and makes the calls of
// FILE (one record each, CallFields) from number FIRST on, each by the one
// call path (EntryCalls.h) for the check or for case files, reporting each
// in a record.
#include "child/EntryCalls.h"

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const wchar_t *CheckCallsArgument = L"--check-calls";
inline constexpr const wchar_t *CaseCallsArgument = L"--case-calls";

inline const wchar_t *CallsArgument(CallsFor purpose) {
  return purpose == CallsFor::Check ? CheckCallsArgument : CaseCallsArgument;
}

// Writes one record to rotorcheck; with awaitRead, waits until rotorcheck
// has read it and what the call wrote, and lets the child go on.
using ChildReport =
    std::function<void(std::string_view tag, const std::vector<std::string> &, bool awaitRead)>;

// argv[5] is CheckCallsArgument or CaseCallsArgument; returns the child's
// exit status.
int RunCaseCalls(int argc, wchar_t **argv, HMODULE library, const ChildReport &report);
