#pragma once
// --hosts: the same calls under every host of the table in turn, each host
// in calling processes of its own (HostsReport.h says what the report makes
// of them).
#include "answers/CaseAnswer.h"
#include "guard/floating/FloatingPointHosts.h"
#include "reports/Report.h"

#include <string>
#include <vector>

// The calls already made under the host made are not made again: answers
// are theirs, or madeError why the library did not load for them.
struct MadeCalls {
  const FloatingPointHost &host;
  const std::vector<CaseAnswer> &answers;
  const std::string &loadError;
};

AddedChecks CompareHosts(const std::wstring &path, const std::vector<CaseCall> &calls,
                         const MadeCalls &made, const std::vector<Case> &cases,
                         unsigned timeoutSeconds);
