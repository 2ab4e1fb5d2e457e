#pragma once
// Case calls made in child processes of rotorcheck: one child for all of
// them, and a new one only after a call that hung or ended its process.
#include "answers/CaseAnswer.h"
#include "guard/FloatingPointHosts.h"

#include <string>
#include <vector>

struct CaseRun {
  std::vector<CaseAnswer> answers; // one per call, in order
  std::string loadError;           // why the library did not load; then no answers
};

CaseRun CallCases(const std::wstring &path, const std::vector<CaseCall> &calls,
                  unsigned timeoutSeconds, const FloatingPointHost &host);
