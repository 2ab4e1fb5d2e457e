#pragma once
// The report of a library's answers: each case of the case files given, with
// what it expected and what came, and what the edge sweep found, as a
// section of the text report, members of the JSON report and JUnit test
// cases (one per case, one per entry swept). Portable.
#include "answers/CaseAnswer.h"
#include "answers/EdgeSweep.h"
#include "guard/floating/FloatingPointHosts.h"
#include "reports/Report.h"

#include <optional>
#include <string>
#include <vector>

struct CaseResult {
  Case checked;
  CaseAnswer answer;
  bool passed = false;
  std::string expected; // what the case expects under the calls' host, as the file writes it
};

struct AnswersReport {
  std::string host{DefaultFloatingPointHost.name}; // the calls' (FloatingPointHosts.h)
  std::vector<CaseResult> cases;
  bool swept = false; // --sweep
  std::vector<SweepResult> sweep;
  std::string notMade; // why no call was made (then sweep is empty)
};

// Each case judged against what its call answered under host, in order.
std::vector<CaseResult> JudgeCases(const std::vector<Case> &cases,
                                   const std::vector<CaseAnswer> &answers,
                                   std::string_view host = DefaultFloatingPointHost.name);

AddedChecks RenderAnswers(const AnswersReport &report);

// Adds more to what the report has: its text after, its cases and members too.
void AddChecks(AddedChecks &to, AddedChecks more);
