#include "ChildProcess.h"

#include "win32/ProgramFolder.h"

namespace {

void closeHandle(HANDLE &handle) {
  if (handle != nullptr)
    CloseHandle(handle);
  handle = nullptr;
}

std::wstring quoted(const std::wstring &argument) {
  std::wstring out = L"\"";
  for (wchar_t c : argument)
    out += c == L'"' ? std::wstring(L"\\\"") : std::wstring(1, c);
  return out + L"\"";
}

// A job that ends its processes when rotorcheck closes it, or ends, so that a
// hung child never outlives the tool (a CI job cancelled mid-run, say).
HANDLE killOnCloseJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr)
    return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::wstring> &arguments) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd_, &writeEnd, &inherit, 0)) {
    startError_ = GetLastError();
    return;
  }
  SetHandleInformation(readEnd_, HANDLE_FLAG_INHERIT, 0);
  const std::wstring executable = ExecutablePath();
  std::wstring commandLine = quoted(executable);
  for (const std::wstring &argument : arguments)
    commandLine += L" " + (argument == PipeArgument
                               ? std::to_wstring(reinterpret_cast<std::uintptr_t>(writeEnd))
                               : quoted(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                     CREATE_SUSPENDED, nullptr, nullptr, &startup, &info)) {
    job_ = killOnCloseJob();
    if (job_ != nullptr)
      AssignProcessToJobObject(job_, info.hProcess); // without it, the child still runs
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    process_ = info.hProcess;
  } else {
    startError_ = GetLastError();
  }
  // Only the child writes now, so the pipe breaks when the child ends.
  CloseHandle(writeEnd);
}

ChildProcess::~ChildProcess() {
  if (process_ != nullptr && !Ended())
    End();
  closeHandle(process_);
  closeHandle(readEnd_);
  closeHandle(job_);
}

std::optional<std::string> ChildProcess::TakeLine() {
  const std::size_t end = pending_.find('\n');
  if (end == std::string::npos)
    return std::nullopt;
  std::string line = pending_.substr(0, end);
  pending_.erase(0, end + 1);
  return line;
}

bool ChildProcess::ReadAvailable() {
  DWORD available = 0;
  if (!PeekNamedPipe(readEnd_, nullptr, 0, nullptr, &available, nullptr))
    return false;
  while (available > 0) {
    char chunk[4096];
    DWORD got = 0;
    if (!ReadFile(readEnd_, chunk, available < sizeof chunk ? available : sizeof chunk, &got,
                  nullptr) ||
        got == 0)
      return false;
    pending_.append(chunk, got);
    available -= got;
  }
  return true;
}

std::optional<std::string> ChildProcess::NextLine(DWORD timeoutMs) {
  if (process_ == nullptr)
    return std::nullopt;
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    if (std::optional<std::string> line = TakeLine())
      return line;
    const bool open = ReadAvailable();
    if (std::optional<std::string> line = TakeLine())
      return line;
    if (!open || Ended()) {
      // What it wrote before it ended is in the pipe already.
      ReadAvailable();
      if (std::optional<std::string> line = TakeLine())
        return line;
      WaitForSingleObject(process_, 5000); // the pipe may break just before the end
      return std::nullopt;
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline)
      return std::nullopt;
    // Wakes at once when the child ends; else looks at the pipe again soon.
    WaitForSingleObject(process_, static_cast<DWORD>(deadline - now < 10 ? deadline - now : 10));
  }
}

bool ChildProcess::Ended() const {
  return process_ == nullptr || WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
}

DWORD ChildProcess::ExitCode() const {
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

void ChildProcess::End() {
  TerminateProcess(process_, 1);
  WaitForSingleObject(process_, 10000);
}
