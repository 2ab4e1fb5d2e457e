#pragma once
// A child process of rotorcheck that reports through a pipe of its own, one
// framed record at a time (RecordFrame.h), read with a time limit, and waits
// after each record until rotorcheck lets it go on. It inherits those two
// handles and its standard output's, no other of rotorcheck's. Its standard output and error are
// one more pipe, read as it runs, so that what the checked library writes is rotorcheck's to show,
// step by step, and never lands in rotorcheck's own output. The child is ended when this object
// goes, and with rotorcheck itself if that is ended first.
#include "child/RecordFrame.h"
#include "reports/LibraryOutput.h"
#include "win32/KernelHandle.h"
#include "win32/StartedProcess.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

class ChildProcess {
public:
  // Starts this executable with arguments; the record pipe's handle, as the
  // child sees it, and the key of its records ("HANDLE/KEY") are put in
  // place of PipeArgument, and the handle of the event the child waits on
  // after each record in place of GoArgument.
  explicit ChildProcess(const std::vector<std::wstring> &arguments);
  ~ChildProcess();
  ChildProcess(const ChildProcess &) = delete;
  ChildProcess &operator=(const ChildProcess &) = delete;

  static constexpr const wchar_t *PipeArgument = L"<pipe>";
  static constexpr const wchar_t *GoArgument = L"<go>";

  bool Started() const;
  DWORD StartError() const { return startError_; }

  // The next record the child wrote; nothing when the child ended, its
  // record stream broke or timeoutMs passed first (Ended() and
  // ReportBroken() tell which). What the child wrote to its standard output
  // and error until then, and the bytes of the record pipe that are no
  // record, are added to written; after a record, the child is let go on.
  std::optional<std::string> NextLine(DWORD timeoutMs, LibraryOutput &written);
  bool Ended() const;
  // Why the child's records cannot be read on (the library broke the
  // stream), or "".
  const std::string &ReportBroken() const { return records_.Broken(); }
  // The exit code, once Ended().
  DWORD ExitCode() const;
  // Ends the child now (a hung one) and waits until it is gone; what it
  // wrote before is added to written.
  void End(LibraryOutput &written);
  // Waits until the child ends by itself, at most timeoutMs (then ends it),
  // adding what it writes meanwhile to written; whether it ended by itself.
  bool AwaitEnd(DWORD timeoutMs, LibraryOutput &written);

private:
  bool ReadRecords();                       // false when the pipe has no writer left
  DWORD ReadOutput(LibraryOutput &written); // how many bytes it read

  KernelHandle job_;        // given back last: closing it ends the child
  KernelHandle recordPipe_; // the read ends of the two pipes
  KernelHandle output_;
  KernelHandle go_;
  std::optional<StartedProcess> child_;
  DWORD startError_ = 0;
  RecordStream records_{MakeRecordKey()};
};
