#pragma once
// The threads a foreign library starts, and what becomes of an exception that
// no handler takes on one of them. In any host such an exception ends the
// whole process, whichever thread it is on. While a ForeignThreadWatch is
// installed:
//   - every thread that starts is noted before its start routine runs (a TLS
//     callback of the program's image, which the system calls on each new
//     thread): where it starts, and in which foreign phase (ForeignPhase: a
//     load of the library, which runs its start-up, or the call of an entry)
//     it was created, by the creation time the system keeps for it, which a
//     thread started from DllMain or just before its call returned also has
//     long before it first runs;
//   - the watch's unhandled-exception filter is the process's top-level one,
//     put back after every phase when the library replaced it: a filter the
//     library installed is called first, as in any host; when it does not
//     resume the thread, the reporter is told of the fault, on the faulting
//     thread, and the watch ends that thread (ExitThread).
// The watching thread (the program's own, which makes the calls) keeps the
// filter the program had before: a fault there is not the library's thread.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Where a thread came from.
struct ThreadOrigin {
  enum class Phase {
    Unknown, // running before the watch began
    Outside, // started while no phase ran (by a thread of the library, say)
    Startup, // during a load of the library
    Call,    // during the call of an entry
  };
  Phase phase = Phase::Unknown;
  std::wstring entry;                 // Call: "Add"
  std::wstring module;                // Startup and Call: "rotor.dll"
  const void *startAddress = nullptr; // the system's start address of the thread
  std::wstring startModule;           // the module file holding it ("" when none does)
};

// "during the call of "Add" in rotor.dll", "during the start-up of
// rotor.dll", "while no call of the library ran", "before the program
// watched its threads".
std::wstring StartedWhen(const ThreadOrigin &origin);
// "at address 00000000639C1450 in module 'rotor.dll'", or "" when the system
// did not tell.
std::wstring StartedWhere(const ThreadOrigin &origin);

struct ThreadFault {
  ThreadOrigin origin;
  std::uint32_t code = 0;
  // The fault in the words a guarded call's error gives it ("Access
  // violation at address ... Read of address 00000000"), "escaped the
  // thread" where that says "escaped the entry".
  std::wstring words;
  bool duringItsPhase = false; // the call (or load) it was started in had not ended yet
  // The unhandled-exception filter the library installed, called first and
  // not resuming the thread; nullptr when there was none.
  const void *libraryFilter = nullptr;
};

class ForeignThreadWatch {
public:
  // Called on the faulting thread, which ends after it returns; it must not
  // wait for the watching thread (which may be in the call waiting for this
  // one). One watch at a time in a process.
  using Reporter = std::function<void(const ThreadFault &fault)>;
  explicit ForeignThreadWatch(Reporter reporter);
  // Puts the program's own filter back; threads started after are not noted.
  ~ForeignThreadWatch();
  ForeignThreadWatch(const ForeignThreadWatch &) = delete;
  ForeignThreadWatch &operator=(const ForeignThreadWatch &) = delete;

  // The threads noted since the watch began that still run.
  std::vector<ThreadOrigin> Running() const;
  // Waits until every noted thread has ended, at most timeoutMs.
  void AwaitThreads(DWORD timeoutMs) const;
};

// For its lifetime the process is in a foreign phase: a load of module, or
// the call of entry in module. Costs a branch while no watch is installed.
class ForeignPhase {
public:
  explicit ForeignPhase(std::wstring_view module); // a load ("rotor.dll" or its path)
  ForeignPhase(std::wstring_view entry, std::wstring_view module); // a call
  ~ForeignPhase();
  ForeignPhase(const ForeignPhase &) = delete;
  ForeignPhase &operator=(const ForeignPhase &) = delete;

private:
  unsigned long long number_ = 0; // 0: not logged
};
