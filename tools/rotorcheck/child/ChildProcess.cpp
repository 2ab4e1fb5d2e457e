#include "child/ChildProcess.h"

#include "win32/ProgramFolder.h"

#include <functional>
#include <string_view>

namespace {

// A job that ends its processes when rotorcheck closes it, or ends, so that a
// hung child never outlives the tool (a CI job cancelled mid-run, say).
KernelHandle killOnCloseJob() {
  KernelHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job)
    return job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

// A pipe whose write end the child inherits; false (and error set) when none.
bool inheritedPipe(KernelHandle &readEnd, KernelHandle &writeEnd, DWORD &error, DWORD size = 0) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(readEnd.put(), writeEnd.put(), &inherit, size)) {
    error = GetLastError();
    return false;
  }
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  return true;
}

// Room for what a library writes between two looks at the pipe, so that it
// seldom waits for rotorcheck to read.
constexpr DWORD OutputPipeSize = 1 << 16;

std::wstring handleArgument(const KernelHandle &handle) {
  return std::to_wstring(reinterpret_cast<std::uintptr_t>(handle.get()));
}

// rotorcheck's own standard handles are never the child's: where the system
// cannot limit what the child inherits, it does not inherit these either.
void keepOwnStandardHandles() {
  for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
    if (const HANDLE handle = GetStdHandle(which);
        handle != nullptr && handle != INVALID_HANDLE_VALUE)
      SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
}

// Hands what is in the pipe now to take, in chunks; false when the pipe has
// no writer left.
bool readAvailable(HANDLE pipe, const std::function<void(std::string_view)> &take,
                   DWORD *read = nullptr) {
  DWORD available = 0;
  if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr))
    return false;
  if (read != nullptr)
    *read = available;
  while (available > 0) {
    char chunk[4096];
    DWORD got = 0;
    if (!ReadFile(pipe, chunk, available < sizeof chunk ? available : sizeof chunk, &got,
                  nullptr) ||
        got == 0)
      return false;
    take(std::string_view(chunk, got));
    available -= got;
  }
  return true;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::wstring> &arguments) {
  KernelHandle recordWriter, outputWriter;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  go_.reset(CreateEventW(&inherit, FALSE, FALSE, nullptr));
  if (!go_)
    startError_ = GetLastError();
  if (!go_ || !inheritedPipe(recordPipe_, recordWriter, startError_) ||
      !inheritedPipe(output_, outputWriter, startError_, OutputPipeSize))
    return;
  const std::wstring executable = ExecutablePath();
  std::wstring commandLine = QuotedArgument(executable);
  for (const std::wstring &argument : arguments)
    commandLine += L" " + (argument == PipeArgument
                               ? handleArgument(recordWriter) + L"/" +
                                     std::wstring(records_.Key().begin(), records_.Key().end())
                           : argument == GoArgument ? handleArgument(go_)
                                                    : QuotedArgument(argument));
  keepOwnStandardHandles();
  ProcessStart how{.creationFlags = CREATE_SUSPENDED,
                   .inheritHandles = true,
                   .inheritOnly = {recordWriter.get(), outputWriter.get(), go_.get()}};
  how.startup.dwFlags = STARTF_USESTDHANDLES; // the library's output is the child's own
  how.startup.hStdOutput = outputWriter.get();
  how.startup.hStdError = outputWriter.get();
  child_.emplace(executable, std::move(commandLine), how);
  if (child_->Started()) {
    job_ = killOnCloseJob();
    if (job_)
      AssignProcessToJobObject(job_.get(), child_->Process()); // without it, the child still runs
    ResumeThread(child_->Thread());
    child_->CloseThread();
  } else {
    startError_ = child_->StartError();
  }
  // The write ends are given back as this returns: only the child writes
  // then, so the pipes break when the child ends.
}

ChildProcess::~ChildProcess() {
  if (!Ended()) {
    LibraryOutput unread;
    End(unread);
  }
}

bool ChildProcess::ReadRecords() {
  return readAvailable(recordPipe_.get(), [this](std::string_view chunk) { records_.Add(chunk); });
}

DWORD ChildProcess::ReadOutput(LibraryOutput &written) {
  DWORD read = 0;
  readAvailable(
      output_.get(), [&written](std::string_view chunk) { written.Add(chunk); }, &read);
  return read;
}

std::optional<std::string> ChildProcess::NextLine(DWORD timeoutMs, LibraryOutput &written) {
  if (!Started())
    return std::nullopt;
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  // The child waits after each record, so whatever it wrote before this one
  // is in the output pipe by the time the record is read.
  const auto lineRead = [&](std::string line) {
    ReadOutput(written);
    SetEvent(go_.get());
    return std::optional<std::string>(std::move(line));
  };
  for (;;) {
    // A child writing much must not wait on a full pipe: while it writes,
    // the pipe is read again at once.
    const bool writing = ReadOutput(written) > 0;
    if (std::optional<std::string> line = records_.Next(written))
      return lineRead(std::move(*line));
    const bool open = ReadRecords();
    if (std::optional<std::string> line = records_.Next(written))
      return lineRead(std::move(*line));
    if (!records_.Broken().empty())
      return std::nullopt;
    if (!open || Ended()) {
      // What it wrote before it ended is in the pipes already.
      ReadRecords();
      if (std::optional<std::string> line = records_.Next(written))
        return lineRead(std::move(*line));
      child_->WaitForExit(5000); // the pipe may break just before the end
      ReadOutput(written);
      records_.Finish(written);
      // Only the child writes records, and it keeps its end open while it
      // runs: a library closed it.
      if (!Ended())
        records_.Break("the calling process's record pipe was closed while it ran");
      return std::nullopt;
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline)
      return std::nullopt;
    // Wakes at once when the child ends; else looks at the pipes again soon.
    if (!writing)
      WaitForSingleObject(child_->Process(),
                          static_cast<DWORD>(deadline - now < 10 ? deadline - now : 10));
  }
}

bool ChildProcess::Started() const {
  return child_ && child_->Started();
}

bool ChildProcess::Ended() const {
  return !Started() || child_->Ended();
}

DWORD ChildProcess::ExitCode() const {
  DWORD code = 0;
  if (Started())
    GetExitCodeProcess(child_->Process(), &code);
  return code;
}

void ChildProcess::End(LibraryOutput &written) {
  if (Started())
    child_->End(1);
  ReadOutput(written);
}

bool ChildProcess::AwaitEnd(DWORD timeoutMs, LibraryOutput &written) {
  if (!Started())
    return true;
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (!Ended() && GetTickCount64() < deadline)
    if (ReadOutput(written) == 0)
      child_->WaitForExit(10);
  const bool ended = Ended();
  if (!ended)
    End(written);
  ReadOutput(written);
  ReadRecords();
  records_.Next(written); // bytes of the record pipe after the last record
  records_.Finish(written);
  return ended;
}
