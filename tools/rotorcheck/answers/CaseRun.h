#pragma once
// Case calls made in child processes of rotorcheck (child/CaseRun.h), as
// the answers read them: one answer a call, or why the library did not load.
#include "answers/CaseAnswer.h"
#include "guard/floating/FloatingPointHosts.h"

#include <string>
#include <vector>

struct CaseRun {
  std::vector<CaseAnswer> answers; // one per call, in order
  std::string loadError;           // then no answers
};

CaseRun RunCases(const std::wstring &path, const std::vector<CaseCall> &calls,
                 unsigned timeoutSeconds, const FloatingPointHost &host);
