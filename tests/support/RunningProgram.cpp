#include "RunningProgram.h"

#include "WindowReading.h"
#include "win32/ProgramFolder.h"

namespace fs = std::filesystem;

namespace {

fs::path binFolder() {
  return fs::path(ProgramFolder());
}

struct ChildSearch {
  const std::wstring *parentClass; // nullptr: any parent
  const std::wstring &className;
  const std::wstring &text;
  HWND found;
};

BOOL CALLBACK findChild(HWND window, LPARAM context) {
  auto *search = reinterpret_cast<ChildSearch *>(context);
  if (search->parentClass != nullptr && ClassOf(GetParent(window)) != *search->parentClass)
    return TRUE;
  if (ClassOf(window) == search->className && TextOf(window) == search->text) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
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

HWND FindDescendant(HWND window, const std::wstring &className, const std::wstring &text) {
  ChildSearch search{nullptr, className, text, nullptr};
  EnumChildWindows(window, findChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindDescendantIn(HWND window, const std::wstring &parentClass, const std::wstring &className,
                      const std::wstring &text) {
  ChildSearch search{&parentClass, className, text, nullptr};
  EnumChildWindows(window, findChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text),
                           SMTO_ABORTIFHUNG, 5000, &length))
    return L"<no answer>";
  return std::wstring(text, length);
}

void SetTextOf(HWND window, const std::wstring &text) {
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                      SMTO_ABORTIFHUNG, 5000, &ignored);
}

void PostClickAtCentre(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  const LPARAM centre = MAKELPARAM(client.right / 2, client.bottom / 2);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, centre);
  PostMessageW(window, WM_LBUTTONUP, 0, centre);
}

COLORREF ShownColor(HWND window, POINT point) {
  ClientToScreen(window, &point);
  HDC screen = GetDC(nullptr);
  const COLORREF color = GetPixel(screen, point.x, point.y);
  ReleaseDC(nullptr, screen);
  return color;
}

bool WaitUntil(const std::function<bool()> &done, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (!done()) {
    if (GetTickCount64() >= end)
      return false;
    Sleep(10);
  }
  return true;
}
