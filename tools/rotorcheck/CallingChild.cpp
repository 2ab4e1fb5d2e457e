#include "CallingChild.h"

#include "ChildRecord.h"
#include "EntryCalls.h"
#include "WinText.h"
#include "conversions/FormatSettings.h"

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

// An exception that leaves an entry and that no handler takes ends this
// process at once with the exception's code, which rotorcheck reports;
// without this the system may show a crash dialog, or start a debugger, and
// leave the child hanging until its time runs out.
LONG WINAPI endWithExceptionCode(EXCEPTION_POINTERS *exception) {
  TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

class RecordPipe {
public:
  explicit RecordPipe(const wchar_t *handle)
      : handle_(reinterpret_cast<HANDLE>(std::wcstoull(handle, nullptr, 10))) {}
  void Write(std::string_view tag, const std::vector<std::string> &fields = {}) const {
    const std::string line = EncodeRecord(tag, fields);
    DWORD written = 0;
    WriteFile(handle_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }

private:
  HANDLE handle_;
};

const RotorEntry *entryNamed(const std::string &name) {
  for (const RotorEntry &entry : RotorEntries)
    if (entry.name == name)
      return &entry;
  return nullptr;
}

} // namespace

int RunCallingChild(int argc, wchar_t **argv) {
  if (argc < 4)
    return 2;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(endWithExceptionCode);
  ReadFormatSettingsFromLocale(); // results read as the window shows them
  const RecordPipe pipe(argv[2]);
  pipe.Write(ChildTag::Ready);
  const LoadedLibrary library = LoadForCalls(argv[3]);
  if (library.module == nullptr) {
    pipe.Write(ChildTag::LoadFailed, {library.error});
    return 0;
  }
  pipe.Write(ChildTag::Loaded, {library.startupChange});
  for (int i = 4; i < argc; ++i) {
    const RotorEntry *entry = entryNamed(ToUtf8(argv[i]));
    if (entry == nullptr)
      return 2;
    pipe.Write(ChildTag::Called, OutcomeFields(CallEntry(*entry, library.module)));
  }
  return 0;
}
