#pragma once
// The built program, started as a process of its own from a fresh folder that
// holds a copy of it and, if asked, a rotor.dll, and seen from outside the
// way a user sees it: its window, its controls by their text and class, and
// the texts they show.
#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// The program the tests start: TT_PROGRAM_EXE when set (the 32-bit build
// starts the shipped product so), else this build's TessarinTest.exe.
std::filesystem::path ProgramUnderTest();

// A fresh folder under the build tree with TessarinTest.exe (and a fixture's
// rotor.dll beside it, unless fixture is empty); removed at the end.
class ProgramCopy {
public:
  ProgramCopy(const std::string &name, const std::wstring &fixture);
  ~ProgramCopy();
  ProgramCopy(const ProgramCopy &) = delete;
  ProgramCopy &operator=(const ProgramCopy &) = delete;

  std::filesystem::path Exe() const { return folder_ / "TessarinTest.exe"; }
  const std::filesystem::path &Folder() const { return folder_; }

private:
  std::filesystem::path folder_;
};

// One run of the program; ended by force if it still runs at the end.
class RunningProgram {
public:
  // Started in its own folder.
  explicit RunningProgram(const ProgramCopy &folder);
  // exe started in currentFolder, with the show command a shortcut may give.
  RunningProgram(const std::filesystem::path &exe, const std::filesystem::path &currentFolder,
                 std::optional<WORD> show = std::nullopt);
  ~RunningProgram();
  RunningProgram(const RunningProgram &) = delete;
  RunningProgram &operator=(const RunningProgram &) = delete;

  bool Started() const { return started_; }
  DWORD Id() const { return info_.dwProcessId; }
  // The shown top-level "Form6" window once the program waits for input.
  HWND WaitForMainWindow(DWORD timeoutMs = StartTimeoutMs) const;
  // How long a start may take: a few seconds here, but the first start in a
  // fresh prefix of the emulated 32-bit machine under load was seen to take
  // over 30.
  static constexpr DWORD StartTimeoutMs = 120000;
  // The exit code once it has ended within the time, else nothing.
  std::optional<DWORD> WaitForExit(DWORD timeoutMs) const;

private:
  PROCESS_INFORMATION info_{};
  bool started_ = false;
};

// The first descendant of window with this class and text, or nullptr.
HWND FindDescendant(HWND window, const std::wstring &className, const std::wstring &text);
// The same, among the descendants of a parent of class parentClass.
HWND FindDescendantIn(HWND window, const std::wstring &parentClass, const std::wstring &className,
                      const std::wstring &text);

// The text of a window of any process (asked with WM_GETTEXT).
std::wstring TextOf(HWND window);
// Types text into a window of any process (WM_SETTEXT).
void SetTextOf(HWND window, const std::wstring &text);

// A left click at the centre of the window, posted as the mouse would.
void PostClickAtCentre(HWND window);

// The colour shown on the screen at a point of the window's client area.
COLORREF ShownColor(HWND window, POINT point);

// Polls until done() holds, at most timeoutMs; returns whether it did.
bool WaitUntil(const std::function<bool()> &done, DWORD timeoutMs);
