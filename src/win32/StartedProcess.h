#pragma once
// A program this one starts, and the way it ends it: its process and thread
// handles are owned, and a process still running when its owner asks it to
// end is ended by force.
#include "KernelHandle.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// The quoted form of one command-line argument.
std::wstring QuotedArgument(const std::wstring &argument);

// Start-up information that asks for nothing.
inline STARTUPINFOW DefaultStartup() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  return startup;
}

// How a program is started beyond its path and command line.
struct ProcessStart {
  const wchar_t *currentFolder = nullptr; // nullptr: this process's own
  // What the program gets for its first window, its standard handles.
  STARTUPINFOW startup = DefaultStartup();
  DWORD creationFlags = 0; // CREATE_SUSPENDED, say
  bool inheritHandles = false;
  // With inheritHandles: when not empty, the only handles the program
  // inherits (each inheritable), so that it cannot reach the others this
  // process has. Where the system cannot limit them so, it inherits all.
  std::vector<HANDLE> inheritOnly = {};
};

class StartedProcess {
public:
  // Starts exe; commandLine is the whole line, the quoted program first.
  StartedProcess(const std::wstring &exe, std::wstring commandLine, const ProcessStart &how = {});
  StartedProcess(StartedProcess &&) = default;
  StartedProcess &operator=(StartedProcess &&) = default;

  bool Started() const { return static_cast<bool>(process_); }
  // Why it did not start (GetLastError's code), else 0.
  DWORD StartError() const { return startError_; }
  DWORD Id() const { return id_; }
  HANDLE Process() const { return process_.get(); }
  // Gives back the handle of its first thread, once nothing more is asked of
  // it (after resuming a process started suspended, say).
  void CloseThread() { thread_.reset(); }
  HANDLE Thread() const { return thread_.get(); }

  bool Ended() const;
  // The exit code once it has ended within the time, else nothing.
  std::optional<DWORD> WaitForExit(DWORD timeoutMs) const;
  // Ends it, if it still runs: when a window is given, first as its close
  // box does, waiting up to closeMs; then by force with exitCode. Waits (for
  // a bounded time) until it has gone, so that its files can go too.
  void End(UINT exitCode, HWND window = nullptr, DWORD closeMs = 0) const;

private:
  KernelHandle process_, thread_;
  DWORD id_ = 0;
  DWORD startError_ = 0;
};
