#pragma once
// The checks of what a library answers, after the check of its exports:
// case files (--cases), the edge sweep (--sweep), a recording of today's
// answers (--record), a comparison with an older build (--compare), under
// the same host, and the same calls under every host (--hosts).
#include "answers/CaseFile.h"
#include "guard/floating/FloatingPointHosts.h"
#include "reports/Report.h"

#include <optional>
#include <string>
#include <vector>

struct AnswerOptions {
  std::vector<Case> cases; // of every case file given, in order
  bool sweep = false;
  std::optional<std::wstring> record;  // the case file to write
  std::optional<std::wstring> compare; // the older build
  unsigned timeoutSeconds = 10;
  const FloatingPointHost *host = &DefaultFloatingPointHost; // --host: the calls' own
  bool hosts = false; // --hosts: the same calls under every host too
};

bool AnswersRequested(const AnswerOptions &options);

struct AnswerChecksResult {
  int leastStatus = 0; // 2 when the recording could not be written or the older build read
  std::string error;   // for the error output, then
};

// Calls the library the report checked, adding what its answers show to the report.
AnswerChecksResult CheckAnswers(const AnswerOptions &options, CheckReport &report);
