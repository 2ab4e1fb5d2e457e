#include "guard/faults/ForeignThreads.h"

#include "conversions/IntToStr.h"
#include "guard/faults/GuardErrors.h"
#include "guard/faults/GuardFrame.h"
#include "guard/faults/RaiseFault.h"
#include "win32/KernelHandle.h"
#include "win32/SystemEntry.h"

#include <winternl.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <list>

namespace {

// One load or call, as a thread's creation time is compared with it. Names
// are copied (cut to fit): a thread may look at its phase long after.
struct LoggedPhase {
  unsigned long long number = 0; // 0: never used
  ThreadOrigin::Phase phase = ThreadOrigin::Phase::Outside;
  wchar_t entry[64] = {};
  wchar_t module[64] = {};
  unsigned long long begin = 0; // system time, 100 ns units
  unsigned long long end = 0;   // 0 while it runs
};

// A thread's start comes long after its creation only when it waits for the
// loader (a thread started from DllMain waits for the load to end): the last
// phases are enough to find its own.
constexpr std::size_t LoggedPhases = 32;

struct NotedThread {
  DWORD id = 0;
  KernelHandle handle; // to wait for it
  ThreadOrigin origin;
  unsigned long long phaseNumber = 0;
};

// The watch's state lives as long as the process: a TLS callback or a
// filter may still be reading it on another thread as the watch goes.
struct WatchState {
  SRWLOCK lock = SRWLOCK_INIT;
  bool on = false;
  ForeignThreadWatch::Reporter reporter;
  DWORD watchingThread = 0;
  LPTOP_LEVEL_EXCEPTION_FILTER programFilter = nullptr; // the top-level one before the watch
  LPTOP_LEVEL_EXCEPTION_FILTER libraryFilter = nullptr; // one installed over the watch's
  LoggedPhase phases[LoggedPhases];
  unsigned long long lastPhase = 0;
  std::list<NotedThread> threads;
};

WatchState &watchState() {
  static WatchState state;
  return state;
}

// Read without the lock on every phase: the one cost while no watch is on.
std::atomic<bool> watching{false};

bool watchIsOn() {
  return watching.load(std::memory_order_relaxed);
}

class Exclusive {
public:
  explicit Exclusive(SRWLOCK &lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
  ~Exclusive() { ReleaseSRWLockExclusive(&lock_); }
  Exclusive(const Exclusive &) = delete;
  Exclusive &operator=(const Exclusive &) = delete;

private:
  SRWLOCK &lock_;
};

unsigned long long fileTime(const FILETIME &time) {
  return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The clock the system times a thread's creation by.
unsigned long long now() {
  FILETIME time;
  GetSystemTimePreciseAsFileTime(&time);
  return fileTime(time);
}

template <std::size_t Size> void copyName(wchar_t (&to)[Size], std::wstring_view name) {
  const std::size_t length = std::min(name.size(), Size - 1);
  std::copy_n(name.begin(), length, to);
  to[length] = L'\0';
}

std::wstring_view fileNameOf(std::wstring_view path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

unsigned long long beginPhase(ThreadOrigin::Phase phase, std::wstring_view entry,
                              std::wstring_view module) {
  WatchState &state = watchState();
  const unsigned long long begin = now();
  const Exclusive hold(state.lock);
  LoggedPhase &logged = state.phases[++state.lastPhase % LoggedPhases];
  logged.number = state.lastPhase;
  logged.phase = phase;
  copyName(logged.entry, entry);
  copyName(logged.module, fileNameOf(module));
  logged.begin = begin;
  logged.end = 0;
  return logged.number;
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS *pointers);

void endPhase(unsigned long long number) {
  WatchState &state = watchState();
  const unsigned long long end = now();
  {
    const Exclusive hold(state.lock);
    LoggedPhase &logged = state.phases[number % LoggedPhases];
    if (logged.number == number)
      logged.end = end;
  }
  // A library that installed its own filter during the phase would be the
  // only one asked: the watch's goes back on top and calls it first.
  const LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(onUnhandledException);
  if (previous != onUnhandledException) {
    const Exclusive hold(state.lock);
    state.libraryFilter = previous;
  }
}

// On Windows the system may time a creation to its clock's tick, before the
// phase's own precise beginning: a thread created in no phase is taken as
// the next phase's when that began within a tick after it.
unsigned long long clockTick() {
  static const unsigned long long tick = [] {
    DWORD adjustment = 0, increment = 0;
    BOOL disabled = FALSE;
    return GetSystemTimeAdjustment(&adjustment, &increment, &disabled) ? increment : 0;
  }();
  return tick;
}

// The logged phase the creation time falls in, or nullptr. Under the lock.
const LoggedPhase *phaseAt(const WatchState &state, unsigned long long created) {
  const LoggedPhase *following = nullptr;
  for (const LoggedPhase &logged : state.phases) {
    if (logged.number == 0)
      continue;
    if (logged.begin <= created && (logged.end == 0 || created <= logged.end))
      return &logged;
    if (logged.begin > created && logged.begin - created <= clockTick() &&
        (following == nullptr || logged.begin < following->begin))
      following = &logged;
  }
  return following;
}

const void *threadStartAddress() {
  using QueryThread = NTSTATUS(NTAPI *)(HANDLE, ULONG, PVOID, ULONG, PULONG);
  static const auto query = SystemEntry<QueryThread>(L"ntdll.dll", "NtQueryInformationThread");
  constexpr ULONG ThreadQuerySetWin32StartAddress = 9;
  void *start = nullptr;
  if (query == nullptr ||
      query(GetCurrentThread(), ThreadQuerySetWin32StartAddress, &start, sizeof start, nullptr) < 0)
    return nullptr;
  return start;
}

// Whether address lies in the program's own image.
bool inTheProgram(const void *address) {
  HMODULE module = nullptr;
  return address != nullptr &&
         GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module) &&
         module == GetModuleHandleW(nullptr);
}

// On the new thread, before its start routine. A thread that starts in the
// program's own code is the program's (its watches, its notices), never the
// library's, however late it first runs.
void noteThread() {
  const void *start = threadStartAddress();
  if (inTheProgram(start))
    return;
  WatchState &state = watchState();
  NotedThread noted;
  noted.id = GetCurrentThreadId();
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), noted.handle.put(),
                  SYNCHRONIZE | THREAD_QUERY_LIMITED_INFORMATION, FALSE, 0);
  FILETIME created{}, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  noted.origin.startAddress = start;
  noted.origin.startModule = ModuleFileNameAt(start);
  const Exclusive hold(state.lock);
  if (!state.on)
    return;
  noted.origin.phase = ThreadOrigin::Phase::Outside;
  if (const LoggedPhase *phase = phaseAt(state, fileTime(created))) {
    noted.origin.phase = phase->phase;
    noted.origin.entry = phase->entry;
    noted.origin.module = phase->module;
    noted.phaseNumber = phase->number;
  }
  state.threads.push_back(std::move(noted));
}

void forgetThread() {
  WatchState &state = watchState();
  std::list<NotedThread> gone; // its handle given back outside the lock
  const DWORD id = GetCurrentThreadId();
  const Exclusive hold(state.lock);
  for (auto at = state.threads.begin(); at != state.threads.end(); ++at)
    if (at->id == id) {
      gone.splice(gone.begin(), state.threads, at);
      break;
    }
}

void NTAPI onThreadEvent(PVOID, DWORD reason, PVOID) {
  // Also called at the program's own start, before its run-time is ready:
  // nothing is touched until a watch is on.
  if (!watchIsOn())
    return;
  if (reason == DLL_THREAD_ATTACH)
    noteThread();
  else if (reason == DLL_THREAD_DETACH)
    forgetThread();
}

// This thread's origin, and whether its phase still runs.
ThreadOrigin originOfThisThread(bool &duringItsPhase) {
  WatchState &state = watchState();
  const DWORD id = GetCurrentThreadId();
  const Exclusive hold(state.lock);
  for (const NotedThread &noted : state.threads)
    if (noted.id == id) {
      const LoggedPhase &phase = state.phases[noted.phaseNumber % LoggedPhases];
      duringItsPhase =
          noted.phaseNumber != 0 && phase.number == noted.phaseNumber && phase.end == 0;
      return noted.origin;
    }
  duringItsPhase = false;
  return {};
}

// The guarded call's words end "escaped the entry"; here it left the thread.
std::wstring onThread(std::wstring words) {
  constexpr std::wstring_view entry = L"escaped the entry";
  if (const std::size_t at = words.rfind(entry); at != std::wstring::npos)
    words.replace(at, entry.size(), L"escaped the thread");
  return words;
}

std::wstring faultWords(const EXCEPTION_POINTERS &pointers) {
  // An overflowed stack leaves too little to raise an error in: its words
  // are known without it.
  if (pointers.ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW)
    return EStackOverflow().Message();
  RecordedFault fault;
  RecordFault(fault, *pointers.ExceptionRecord, *pointers.ContextRecord);
  return onThread(FaultMessage(fault));
}

[[noreturn]] void reportAndEndThread(WatchState &state, EXCEPTION_POINTERS &pointers,
                                     LPTOP_LEVEL_EXCEPTION_FILTER libraryFilter) {
  const DWORD code = pointers.ExceptionRecord->ExceptionCode;
  try {
    ThreadFault fault;
    fault.origin = originOfThisThread(fault.duringItsPhase);
    fault.code = code;
    fault.words = faultWords(pointers);
    fault.libraryFilter = reinterpret_cast<const void *>(libraryFilter);
    ForeignThreadWatch::Reporter reporter;
    {
      const Exclusive hold(state.lock);
      reporter = state.reporter;
    }
    if (reporter)
      reporter(fault);
  } catch (...) {
    // Nothing to tell it with: the thread still ends, the program goes on.
  }
  ExitThread(code);
}

// Set while this thread runs the library's filter: one that passes the
// exception on to the filter it replaced (this one) gets "not handled" back.
thread_local bool inLibraryFilter = false;

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS *pointers) {
  WatchState &state = watchState();
  if (inLibraryFilter)
    return EXCEPTION_CONTINUE_SEARCH;
  LPTOP_LEVEL_EXCEPTION_FILTER library, program;
  bool on;
  DWORD watchingThread;
  {
    const Exclusive hold(state.lock);
    on = state.on;
    library = state.libraryFilter;
    program = state.programFilter;
    watchingThread = state.watchingThread;
  }
  if (library != nullptr) {
    inLibraryFilter = true;
    const LONG verdict = library(pointers);
    inLibraryFilter = false;
    if (verdict == EXCEPTION_CONTINUE_EXECUTION)
      return verdict;
    if (verdict == EXCEPTION_EXECUTE_HANDLER && GetCurrentThreadId() == watchingThread)
      return verdict;
  }
  if (on && GetCurrentThreadId() != watchingThread)
    reportAndEndThread(state, *pointers, library);
  return program != nullptr ? program(pointers) : EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

// The system calls every callback in the image's .CRT$XL* sections on each
// thread's start and end; the linker keeps them.
extern "C" {
__attribute__((section(".CRT$XLT"), used)) const PIMAGE_TLS_CALLBACK ttForeignThreadCallback =
    onThreadEvent;
}

std::wstring StartedWhen(const ThreadOrigin &origin) {
  switch (origin.phase) {
  case ThreadOrigin::Phase::Call:
    return L"during the call of \"" + origin.entry + L"\" in " + origin.module;
  case ThreadOrigin::Phase::Startup:
    return L"during the start-up of " + origin.module;
  case ThreadOrigin::Phase::Outside:
    return L"while no call of the library ran";
  case ThreadOrigin::Phase::Unknown:
    break;
  }
  return L"before the program watched its threads";
}

std::wstring StartedWhere(const ThreadOrigin &origin) {
  if (origin.startAddress == nullptr)
    return L"";
  return L"at address " + HexAddress(origin.startAddress) + L" in module '" + origin.startModule +
         L"'";
}

ForeignThreadWatch::ForeignThreadWatch(Reporter reporter) {
  WatchState &state = watchState();
  {
    const Exclusive hold(state.lock);
    state.reporter = std::move(reporter);
    state.watchingThread = GetCurrentThreadId();
    state.libraryFilter = nullptr;
    state.on = true;
  }
  const LPTOP_LEVEL_EXCEPTION_FILTER program = SetUnhandledExceptionFilter(onUnhandledException);
  {
    const Exclusive hold(state.lock);
    state.programFilter = program != onUnhandledException ? program : nullptr;
  }
  watching.store(true);
}

ForeignThreadWatch::~ForeignThreadWatch() {
  WatchState &state = watchState();
  watching.store(false);
  LPTOP_LEVEL_EXCEPTION_FILTER program;
  std::list<NotedThread> noted;
  {
    const Exclusive hold(state.lock);
    state.on = false;
    state.reporter = nullptr;
    program = state.programFilter;
    noted.swap(state.threads);
  }
  // Whoever put a filter over the watch's keeps it on top.
  if (const LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(program);
      previous != onUnhandledException)
    SetUnhandledExceptionFilter(previous);
}

std::vector<ThreadOrigin> ForeignThreadWatch::Running() const {
  WatchState &state = watchState();
  std::vector<ThreadOrigin> running;
  const Exclusive hold(state.lock);
  for (const NotedThread &noted : state.threads)
    if (WaitForSingleObject(noted.handle.get(), 0) == WAIT_TIMEOUT)
      running.push_back(noted.origin);
  return running;
}

void ForeignThreadWatch::AwaitThreads(DWORD timeoutMs) const {
  WatchState &state = watchState();
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    std::vector<KernelHandle> waited; // copies: a thread that ends gives its own back
    {
      const Exclusive hold(state.lock);
      for (const NotedThread &noted : state.threads) {
        HANDLE copy = nullptr;
        if (WaitForSingleObject(noted.handle.get(), 0) == WAIT_TIMEOUT &&
            DuplicateHandle(GetCurrentProcess(), noted.handle.get(), GetCurrentProcess(), &copy, 0,
                            FALSE, DUPLICATE_SAME_ACCESS))
          waited.emplace_back(copy);
      }
    }
    if (waited.empty())
      return;
    // One at a time: threads the waited ones start meanwhile are waited for next.
    for (const KernelHandle &thread : waited) {
      const ULONGLONG current = GetTickCount64();
      if (current >= deadline)
        return;
      WaitForSingleObject(thread.get(), static_cast<DWORD>(deadline - current));
    }
  }
}

ForeignPhase::ForeignPhase(std::wstring_view module) {
  if (watchIsOn())
    number_ = beginPhase(ThreadOrigin::Phase::Startup, {}, module);
}

ForeignPhase::ForeignPhase(std::wstring_view entry, std::wstring_view module) {
  if (watchIsOn())
    number_ = beginPhase(ThreadOrigin::Phase::Call, entry, module);
}

ForeignPhase::~ForeignPhase() {
  if (number_ != 0)
    endPhase(number_);
}
