#include "answers/CaseRun.h"

#include "answers/CaseCalling.h"
#include "child/ChildRecord.h"
#include "child/ParentEnd.h"

#include <windows.h>

#include <filesystem>
#include <fstream>

namespace {

// The calls, one record a line, in a temporary file that the children read
// (a command line would not hold a thousand of them); removed when it goes.
class CallsFile {
public:
  explicit CallsFile(const std::vector<CaseCall> &calls) {
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t name[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"rcc", 0, name) == 0)
      return;
    path_ = name;
    std::ofstream out(std::filesystem::path(path_), std::ios::binary);
    for (const CaseCall &call : calls) {
      const std::vector<std::string> fields = CallFields(call);
      out << EncodeRecord(fields[0], {fields.begin() + 1, fields.end()});
    }
    written_ = static_cast<bool>(out.flush());
  }
  ~CallsFile() {
    if (!path_.empty())
      DeleteFileW(path_.c_str());
  }
  CallsFile(const CallsFile &) = delete;
  CallsFile &operator=(const CallsFile &) = delete;
  bool Written() const { return written_; }
  const std::wstring &Path() const { return path_; }

private:
  std::wstring path_;
  bool written_ = false;
};

} // namespace

CaseRun CallCases(const std::wstring &path, const std::vector<CaseCall> &calls,
                  unsigned timeoutSeconds, const FloatingPointHost &host) {
  CaseRun run;
  if (calls.empty())
    return run;
  const CallsFile file(calls);
  if (!file.Written()) {
    run.loadError = "rotorcheck could not write its list of calls to the temporary folder";
    return run;
  }
  std::vector<ChildCall> named;
  for (const CaseCall &call : calls)
    named.push_back({call.entry, CallText(call)});
  const auto arguments = [&file](std::size_t first) {
    return std::vector<std::wstring>{CaseCallsArgument, file.Path(), std::to_wstring(first)};
  };
  CallsInChildren result = RunCallsInChildren(path, named, arguments, timeoutSeconds, host);
  run.loadError = std::move(result.loadError);
  for (CallOutcome &outcome : result.outcomes)
    run.answers.push_back(AnswerOf(std::move(outcome)));
  return run;
}
