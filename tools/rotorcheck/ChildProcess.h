#pragma once
// A child process of rotorcheck that reports through a pipe of its own, one
// line per record, read with a time limit. The child is ended when this
// object goes, and with rotorcheck itself if that is ended first.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

class ChildProcess {
public:
  // Starts this executable with arguments; the pipe's handle, as the child
  // sees it, is put in place of every argument equal to PipeArgument.
  explicit ChildProcess(const std::vector<std::wstring> &arguments);
  ~ChildProcess();
  ChildProcess(const ChildProcess &) = delete;
  ChildProcess &operator=(const ChildProcess &) = delete;

  static constexpr const wchar_t *PipeArgument = L"<pipe>";

  bool Started() const { return process_ != nullptr; }
  DWORD StartError() const { return startError_; }

  // The next whole line the child wrote, without its "\n"; nothing when the
  // child ended or timeoutMs passed first (Ended() tells which).
  std::optional<std::string> NextLine(DWORD timeoutMs);
  bool Ended() const;
  // The exit code, once Ended().
  DWORD ExitCode() const;
  // Ends the child now (a hung one) and waits until it is gone.
  void End();

private:
  std::optional<std::string> TakeLine();
  bool ReadAvailable(); // false when the pipe has no writer left

  HANDLE job_ = nullptr;
  HANDLE process_ = nullptr;
  HANDLE readEnd_ = nullptr;
  DWORD startError_ = 0;
  std::string pending_;
};
