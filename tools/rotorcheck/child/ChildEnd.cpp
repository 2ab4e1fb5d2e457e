#include "child/ChildEnd.h"

#include "WinText.h"
#include "answers/CaseCalling.h"
#include "child/ChildRecord.h"
#include "child/EntryCalls.h"
#include "child/RecordFrame.h"
#include "conversions/FormatSettings.h"
#include "win32/KernelHandle.h"

#include <windows.h>

#include <cstdio>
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

HANDLE handleArgument(const wchar_t *text, const wchar_t **end = nullptr) {
  wchar_t *after = nullptr;
  const HANDLE handle = reinterpret_cast<HANDLE>(std::wcstoull(text, &after, 10));
  if (end != nullptr)
    *end = after;
  return handle;
}

// "HANDLE/KEY": the record pipe and the key of this child's records.
std::string keyArgument(const wchar_t *pipe) {
  const wchar_t *key = nullptr;
  handleArgument(pipe, &key);
  std::string text;
  for (key += *key == L'/' ? 1 : 0; *key != L'\0'; ++key)
    text += static_cast<char>(*key);
  return text;
}

// Writes each record after the step's output, then waits until rotorcheck
// has read both and lets this process go on. Each record goes in one write,
// framed with this child's key, so that what the library writes into the
// pipe is never taken for one.
class RecordPipe {
public:
  RecordPipe(const wchar_t *pipe, const wchar_t *go)
      : pipe_(handleArgument(pipe)), go_(handleArgument(go)), key_(keyArgument(pipe)) {}
  void Write(std::string_view tag, const std::vector<std::string> &fields = {}) const {
    WriteOnly(tag, fields);
    // rotorcheck ends this process if it must; a wait that fails is a
    // handle the library closed, and then no step can be told apart.
    if (WaitForSingleObject(go_, INFINITE) == WAIT_FAILED) {
      WriteRaw(ChildTag::Broken, {"the library closed the handle the calling process waits on"});
      ExitProcess(0);
    }
  }
  // Without waiting: for calls whose output is not shown one by one, so
  // that a thousand of them do not wait a thousand times for rotorcheck.
  void WriteOnly(std::string_view tag, const std::vector<std::string> &fields) const {
    flushRunTimes();
    WriteRaw(tag, fields);
  }
  // Without flushing the run-times: from a thread other than the caller's.
  void WriteRaw(std::string_view tag, const std::vector<std::string> &fields) const {
    std::string line = EncodeRecord(tag, fields);
    line.pop_back(); // the frame has its own end
    const std::string frame = FrameRecord(key_, line);
    DWORD written = 0;
    WriteFile(pipe_, frame.data(), static_cast<DWORD>(frame.size()), &written, nullptr);
  }

private:
  HANDLE pipe_;
  HANDLE go_;
  std::string key_;
};

// An entry (or DllMain) that ends the thread it runs on, with ExitThread
// say, would leave rotorcheck to read it as a process end: this thread
// stays, tells rotorcheck that the calling thread ended and with which
// code, and then ends the process with it.
class ThreadEndWatch {
public:
  explicit ThreadEndWatch(const RecordPipe &pipe) : pipe_(pipe) {
    HANDLE self = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self,
                         SYNCHRONIZE | THREAD_QUERY_LIMITED_INFORMATION, FALSE, 0))
      return;
    caller_.reset(self);
    done_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (done_)
      watch_.reset(CreateThread(nullptr, 64 * 1024, watch, this, 0, nullptr));
  }
  ~ThreadEndWatch() {
    if (!watch_)
      return;
    SetEvent(done_.get());
    WaitForSingleObject(watch_.get(), INFINITE);
  }
  ThreadEndWatch(const ThreadEndWatch &) = delete;
  ThreadEndWatch &operator=(const ThreadEndWatch &) = delete;

private:
  static DWORD WINAPI watch(void *context) {
    const auto &self = *static_cast<ThreadEndWatch *>(context);
    const HANDLE handles[] = {self.caller_.get(), self.done_.get()};
    if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0)
      return 0;
    DWORD code = 0;
    GetExitCodeThread(self.caller_.get(), &code);
    self.pipe_.WriteRaw(ChildTag::ThreadEnded, {std::to_string(code)});
    TerminateProcess(GetCurrentProcess(), code);
    return 0;
  }

  const RecordPipe &pipe_;
  KernelHandle caller_, done_, watch_;
};

const RotorEntry *entryNamed(const std::string &name) {
  for (const RotorEntry &entry : RotorEntries)
    if (entry.name == name)
      return &entry;
  return nullptr;
}

} // namespace

int RunChildEnd(int argc, wchar_t **argv) {
  if (argc < 5)
    return 2;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(endWithExceptionCode);
  ReadFormatSettingsFromLocale(); // results read as the window shows them
  const RecordPipe pipe(argv[2], argv[3]);
  const ThreadEndWatch threadEnd(pipe); // before the library loads: it sees no new thread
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
