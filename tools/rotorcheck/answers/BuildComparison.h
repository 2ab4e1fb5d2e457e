#pragma once
// Two builds of a library called alike (--compare): every call whose shown
// answer or error differs, side by side, as a section of the report of the
// new build. Portable.
#include "answers/CaseAnswer.h"
#include "guard/floating/FloatingPointHosts.h"
#include "reports/Report.h"

#include <string>
#include <vector>

struct ComparedCall {
  CaseCall call;
  std::string before, after; // AnswerText of each build
};

struct BuildComparison {
  std::string before; // the old build's file
  std::vector<ComparedCall> calls;
  std::string problem;                             // why they could not be compared
  std::string host{DefaultFloatingPointHost.name}; // both builds were called under it
};

// Each call with both builds' answers, in order.
std::vector<ComparedCall> CompareAnswers(const std::vector<CaseCall> &calls,
                                         const std::vector<CaseAnswer> &before,
                                         const std::vector<CaseAnswer> &after);

// The text section lists the calls that differ in three columns (call, old,
// new); JUnit has one test case per call, failing when they differ.
AddedChecks RenderComparison(const BuildComparison &comparison);
