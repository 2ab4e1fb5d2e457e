#include "child/CaseCalling.h"

#include "child/CaseCall.h"
#include "child/ChildRecord.h"

#include <filesystem>
#include <fstream>
#include <optional>

namespace {

std::optional<CallsFor> purposeOf(std::wstring_view argument) {
  for (CallsFor purpose : {CallsFor::Check, CallsFor::Cases})
    if (argument == CallsArgument(purpose))
      return purpose;
  return std::nullopt;
}

} // namespace

int RunCaseCalls(int argc, wchar_t **argv, HMODULE library, const ChildReport &report) {
  if (argc < 8)
    return 2;
  const std::optional<CallsFor> purpose = purposeOf(argv[5]);
  if (!purpose)
    return 2;
  const WindowStart start;
  // The check's report shows what each call wrote beside it, so each call
  // waits until rotorcheck has read that; a thousand case calls do not wait
  // a thousand times.
  const bool awaitRead = *purpose == CallsFor::Check;
  std::ifstream file(std::filesystem::path(argv[6]), std::ios::binary);
  const unsigned long first = std::wcstoul(argv[7], nullptr, 10);
  std::string line;
  for (unsigned long number = 0; std::getline(file, line); ++number) {
    if (number < first)
      continue;
    const std::optional<CaseCall> call = CallFromFields(DecodeRecord(line));
    if (!call)
      return 2;
    report(ChildTag::Called, OutcomeFields(CallEntry(*call, library, *purpose, start)), awaitRead);
  }
  return 0;
}
