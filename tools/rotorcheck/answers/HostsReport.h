#pragma once
// The same calls made under every host of the table (--hosts), each host in
// a calling process of its own: every call whose answer differs between
// hosts, side by side, and for one that faults under some hosts only or
// rounds otherwise at another precision, the fixes an author can choose
// from. Calls that answer alike under every host are counted, not listed.
// A case of the case files for a differing call either accepts the
// difference (it expects each host's answer) or fails under the hosts whose
// answer it does not expect. Portable.
#include "answers/CaseAnswer.h"
#include "guard/floating/FloatingPointHosts.h"
#include "reports/Report.h"

#include <string>
#include <vector>

struct HostRun {
  const FloatingPointHost *host = nullptr;
  std::vector<CaseAnswer> answers; // one per call
  std::string loadError;           // why the library did not load under it; then no answers
  std::vector<CaseAnswer> again;   // the calls made again (HostsComparison::remade), in order
};

struct HostsComparison {
  std::vector<CaseCall> calls; // the same, in the same order, under every host
  std::vector<HostRun> runs;   // one per host, in the table's order
  std::vector<Case> cases;     // those of the case files
  // The calls whose answers differed, made once more under every host: one
  // whose answer changes from call to call under the same host (a clock, a
  // counter) does not differ by host.
  std::vector<std::size_t> remade;
};

// The calls whose answer differs between the hosts under which the library
// loaded: those to make again.
std::vector<std::size_t> DifferingCalls(const HostsComparison &comparison);

AddedChecks RenderHostComparison(const HostsComparison &comparison);

// "x87 control word 027F, MXCSR 1F80: every trap masked, the x87 at 53-bit
// precision".
std::string HostControlText(const FloatingPointHost &host);

// An answer as the comparison shows it: what the window shows ("INF",
// "\"String1: a\" \"String2: b\""), or the outcome's label and message
// ("FAULT: Floating point division by zero").
std::string HostAnswerText(const CaseAnswer &answer);
