#include "child/ChildEnd.h"

#include "WinText.h"
#include "answers/CaseCalling.h"
#include "child/ChildRecord.h"
#include "child/EntryCalls.h"
#include "conversions/FormatSettings.h"
#include "guard/FloatingPointHosts.h"
#include "guard/FloatingPointState.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace {

// An exception that leaves an entry and that no handler takes ends this
// process at once with the exception's code, which rotorcheck reports;
// without this the system may show a crash dialog, or start a debugger, and
// leave the child hanging until its time runs out.
LONG WINAPI endWithExceptionCode(EXCEPTION_POINTERS *exception) {
  TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

// What the library printed may still wait in a C run-time's buffers (a pipe
// is not a console, so they are not flushed at each line): every C run-time
// loaded in the process is flushed before a step is reported, so that what
// the step wrote is shown with it. One linked into the library is not
// reachable; its output comes when the process ends.
void flushRunTimes() {
  std::fflush(nullptr);
  for (const wchar_t *runTime : {L"msvcrt.dll", L"ucrtbase.dll"})
    if (const HMODULE module = GetModuleHandleW(runTime))
      if (const FARPROC flush = GetProcAddress(module, "fflush"))
        reinterpret_cast<int (*)(FILE *)>(reinterpret_cast<void (*)()>(flush))(nullptr);
}

HANDLE handleArgument(const wchar_t *text) {
  return reinterpret_cast<HANDLE>(std::wcstoull(text, nullptr, 10));
}

// Writes each record after the step's output, then waits until rotorcheck
// has read both and lets this process go on.
class RecordPipe {
public:
  RecordPipe(const wchar_t *pipe, const wchar_t *go)
      : pipe_(handleArgument(pipe)), go_(handleArgument(go)) {}
  void Write(std::string_view tag, const std::vector<std::string> &fields = {}) const {
    WriteOnly(tag, fields);
    WaitForSingleObject(go_, INFINITE); // rotorcheck ends this process if it must
  }
  // Without waiting: for calls whose output is not shown one by one, so
  // that a thousand of them do not wait a thousand times for rotorcheck.
  void WriteOnly(std::string_view tag, const std::vector<std::string> &fields) const {
    flushRunTimes();
    const std::string line = EncodeRecord(tag, fields);
    DWORD written = 0;
    WriteFile(pipe_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }

private:
  HANDLE pipe_;
  HANDLE go_;
};

const RotorEntry *entryNamed(const std::string &name) {
  for (const RotorEntry &entry : RotorEntries)
    if (entry.name == name)
      return &entry;
  return nullptr;
}

// The host named after the switch becomes this process's calls' host
// before anything of the library runs, so that its start-up finds the
// host's control as it would in that host; its two arguments are then taken
// out. False for a name the table lacks.
bool takeHost(std::vector<wchar_t *> &arguments) {
  if (arguments.size() < 4 || std::wstring_view(arguments[2]) != ChildHostSwitch)
    return true;
  const FloatingPointHost *host = FindFloatingPointHost(ToUtf8(arguments[3]));
  if (host == nullptr)
    return false;
  SetCallsHost(*host);
  arguments.erase(arguments.begin() + 2, arguments.begin() + 4);
  return true;
}

} // namespace

int RunChildEnd(int commandCount, wchar_t **command) {
  std::vector<wchar_t *> arguments(command, command + commandCount);
  if (!takeHost(arguments))
    return 2;
  const int argc = static_cast<int>(arguments.size());
  wchar_t **argv = arguments.data();
  if (argc < 5)
    return 2;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(endWithExceptionCode);
  ReadFormatSettingsFromLocale(); // results read as the window shows them
  const RecordPipe pipe(argv[2], argv[3]);
  pipe.Write(ChildTag::Ready);
  const LoadedLibrary library = LoadForCalls(argv[4]);
  if (library.module == nullptr) {
    pipe.Write(ChildTag::LoadFailed, {library.error, std::to_string(library.errorCode)});
    return 0;
  }
  pipe.Write(ChildTag::Loaded, {library.startupChange});
  if (argc > 5 && std::wstring_view(argv[5]) == CaseCallsArgument)
    return RunCaseCalls(argc, argv, library.module,
                        [&pipe](std::string_view tag, const std::vector<std::string> &fields) {
                          pipe.WriteOnly(tag, fields);
                        });
  for (int i = 5; i < argc; ++i) {
    const RotorEntry *entry = entryNamed(ToUtf8(argv[i]));
    if (entry == nullptr)
      return 2;
    pipe.Write(ChildTag::Called, OutcomeFields(CallEntry(*entry, library.module)));
  }
  return 0;
}
