#include "RunningProgram.h"

#include "WindowReading.h"
#include "win32/ProgramFolder.h"

namespace fs = std::filesystem;

namespace {

fs::path binFolder() {
  return fs::path(ProgramFolder());
}

} // namespace

fs::path ProgramUnderTest() {
  const DWORD length = GetEnvironmentVariableW(L"TT_PROGRAM_EXE", nullptr, 0);
  if (length == 0)
    return binFolder() / "TessarinTest.exe";
  std::wstring path(length, L'\0');
  path.resize(GetEnvironmentVariableW(L"TT_PROGRAM_EXE", path.data(), length));
  return path;
}

ProgramCopy::ProgramCopy(const std::string &name, const std::wstring &fixture) {
  const fs::path buildTree = binFolder().parent_path();
  folder_ = buildTree / "e2e-run" / (name + "-" + std::to_string(GetCurrentProcessId()));
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  fs::copy_file(ProgramUnderTest(), Exe());
  if (!fixture.empty())
    fs::copy_file(buildTree / "fixtures" / fixture / "rotor.dll", folder_ / "rotor.dll");
}

ProgramCopy::~ProgramCopy() {
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

RunningProgram::RunningProgram(const ProgramCopy &folder)
    : RunningProgram(folder.Exe(), folder.Folder()) {}

RunningProgram::RunningProgram(const fs::path &exe, const fs::path &currentFolder,
                               std::optional<WORD> show) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (show) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = *show;
  }
  std::wstring commandLine = L"\"" + exe.wstring() + L"\"";
  started_ = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            currentFolder.c_str(), &startup, &info_);
}

RunningProgram::~RunningProgram() {
  if (!started_)
    return;
  if (WaitForSingleObject(info_.hProcess, 0) != WAIT_OBJECT_0) {
    TerminateProcess(info_.hProcess, 99);
    WaitForSingleObject(info_.hProcess, 10000); // so its folder can go
  }
  CloseHandle(info_.hThread);
  CloseHandle(info_.hProcess);
}

HWND RunningProgram::WaitForMainWindow(DWORD timeoutMs) const {
  HWND window = nullptr;
  const bool shown = WaitUntil(
      [&] {
        window = FindShownWindow(info_.dwProcessId,
                                 [](HWND shown) { return WindowText(shown) == L"Form6"; });
        return window != nullptr || WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0;
      },
      timeoutMs);
  if (!shown || window == nullptr)
    return nullptr;
  WaitForInputIdle(info_.hProcess, timeoutMs);
  return window;
}

std::optional<DWORD> RunningProgram::WaitForExit(DWORD timeoutMs) const {
  if (WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(info_.hProcess, &code);
  return code;
}
