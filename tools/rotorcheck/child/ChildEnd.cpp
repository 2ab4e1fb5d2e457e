#include "child/ChildEnd.h"

#include "WinText.h"
#include "child/CaseCalling.h"
#include "child/ChildRecord.h"
#include "child/EntryCalls.h"
#include "child/RecordFrame.h"
#include "child/ThreadRecords.h"
#include "conversions/FormatSettings.h"
#include "guard/faults/ForeignThreads.h"
#include "guard/faults/RaiseFault.h"
#include "guard/floating/FloatingPointHosts.h"
#include "guard/floating/FloatingPointState.h"
#include "win32/KernelHandle.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <optional>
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
// pipe is never taken for one; a thread of the library's writes its fault's
// record between the calling thread's, whole.
class RecordPipe {
public:
  RecordPipe(const wchar_t *pipe, const wchar_t *go)
      : pipe_(handleArgument(pipe)), go_(handleArgument(go)), key_(keyArgument(pipe)) {}
  RecordPipe(const RecordPipe &) = delete;
  RecordPipe &operator=(const RecordPipe &) = delete;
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
    flushRunTimes(); // outside the lock: a faulting thread may hold a run-time's
    WriteRaw(tag, fields);
  }
  // Without flushing the run-times: from a thread other than the caller's.
  void WriteRaw(std::string_view tag, const std::vector<std::string> &fields) const {
    std::string line = EncodeRecord(tag, fields);
    line.pop_back(); // the frame has its own end
    const std::string frame = FrameRecord(key_, line);
    AcquireSRWLockExclusive(&lock_);
    DWORD written = 0;
    WriteFile(pipe_, frame.data(), static_cast<DWORD>(frame.size()), &written, nullptr);
    ReleaseSRWLockExclusive(&lock_);
  }

private:
  HANDLE pipe_;
  HANDLE go_;
  std::string key_;
  mutable SRWLOCK lock_ = SRWLOCK_INIT;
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

std::string_view phaseKey(ThreadOrigin::Phase phase) {
  switch (phase) {
  case ThreadOrigin::Phase::Call:
    return ThreadPhaseKey::Call;
  case ThreadOrigin::Phase::Startup:
    return ThreadPhaseKey::Startup;
  case ThreadOrigin::Phase::Outside:
    return ThreadPhaseKey::Outside;
  case ThreadOrigin::Phase::Unknown:
    break;
  }
  return ThreadPhaseKey::Unknown;
}

// On the faulting thread, which the watch ends after the record is read.
void tellThreadFault(const RecordPipe &pipe, const ThreadFault &fault) {
  ThreadFaultRecord record;
  record.phase = phaseKey(fault.origin.phase);
  record.entry = ToUtf8(fault.origin.entry);
  record.during = fault.duringItsPhase;
  record.when = ToUtf8(StartedWhen(fault.origin));
  record.where = ToUtf8(StartedWhere(fault.origin));
  record.words = ToUtf8(fault.words);
  if (fault.libraryFilter != nullptr)
    record.filterModule = ToUtf8(ModuleFileNameAt(fault.libraryFilter));
  pipe.Write(ChildTag::ThreadFault, ThreadFaultFields(record));
}

// No call counts as returned while threads it started may still fault: the
// library stays loaded until they have all ended, at most settleMs, and the
// ones still running are told.
void settle(const RecordPipe &pipe, const ForeignThreadWatch &threads, DWORD settleMs) {
  threads.AwaitThreads(settleMs);
  for (const ThreadOrigin &running : threads.Running())
    pipe.WriteOnly(ChildTag::ThreadRunning, RunningThreadFields({ToUtf8(StartedWhen(running)),
                                                                 ToUtf8(StartedWhere(running))}));
  pipe.Write(ChildTag::Settled);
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
  const ThreadEndWatch threadEnd(pipe); // before the library loads: it sees no new thread
  pipe.Write(ChildTag::Ready);
  const bool checkCalls = argc > 5 && std::wstring_view(argv[5]) == CheckCallsArgument;
  // Before the load: threads the library's start-up starts are noted too.
  std::optional<ForeignThreadWatch> threads;
  if (checkCalls)
    threads.emplace([&pipe](const ThreadFault &fault) { tellThreadFault(pipe, fault); });
  const LoadedLibrary library = LoadForCalls(argv[4]);
  if (library.module == nullptr) {
    pipe.Write(ChildTag::LoadFailed, {library.error, std::to_string(library.errorCode)});
    return 0;
  }
  pipe.Write(ChildTag::Loaded, {library.startupChange});
  const int status = RunCaseCalls(
      argc, argv, library.module,
      [&pipe](std::string_view tag, const std::vector<std::string> &fields, bool awaitRead) {
        if (awaitRead)
          pipe.Write(tag, fields);
        else
          pipe.WriteOnly(tag, fields);
      });
  if (status != 0 || !threads)
    return status;
  if (argc < 10 || std::wstring_view(argv[8]) != SettleArgument)
    return 2;
  settle(pipe, *threads, static_cast<DWORD>(std::wcstoul(argv[9], nullptr, 10)));
  return 0;
}
