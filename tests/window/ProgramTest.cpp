// The program itself, run as users run it: it opens its window, ends with
// exit code 0 when the window is closed, and opens maximised when asked.
#include "RotorFixture.h"
#include "WindowTestSupport.h"
#include "forms/ApplicationTitle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path binFolder() {
  return fs::path(ExecutablePath()).parent_path();
}

struct Search {
  DWORD process;
  HWND found;
};

BOOL CALLBACK findForm6(HWND window, LPARAM context) {
  auto *search = reinterpret_cast<Search *>(context);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == search->process && IsWindowVisible(window) && WindowText(window) == L"Form6") {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// One run of a TessarinTest.exe, ended when the object goes.
class RunningProgram {
public:
  RunningProgram(const fs::path &exe, const fs::path &folder,
                 std::optional<WORD> show = std::nullopt) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (show) {
      startup.dwFlags = STARTF_USESHOWWINDOW;
      startup.wShowWindow = *show;
    }
    std::wstring commandLine = L"\"" + exe.wstring() + L"\"";
    started_ = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              folder.c_str(), &startup, &info_);
  }
  ~RunningProgram() {
    if (!started_)
      return;
    if (WaitForSingleObject(info_.hProcess, 0) != WAIT_OBJECT_0)
      TerminateProcess(info_.hProcess, 99);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  RunningProgram(const RunningProgram &) = delete;
  RunningProgram &operator=(const RunningProgram &) = delete;

  bool Started() const { return started_; }

  // The program's shown "Form6" window once it waits for input, or nullptr.
  HWND WaitForWindow() const {
    for (int tries = 0; tries < 3000; ++tries) {
      Search search{info_.dwProcessId, nullptr};
      EnumWindows(findForm6, reinterpret_cast<LPARAM>(&search));
      if (search.found != nullptr) {
        WaitForInputIdle(info_.hProcess, 10000);
        return search.found;
      }
      if (WaitForSingleObject(info_.hProcess, 10) == WAIT_OBJECT_0)
        return nullptr; // it ended instead
    }
    return nullptr;
  }

  // The exit code once it has ended, or nothing when it goes on running.
  std::optional<DWORD> WaitForExit() const {
    if (WaitForSingleObject(info_.hProcess, 20000) != WAIT_OBJECT_0)
      return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }

private:
  PROCESS_INFORMATION info_{};
  bool started_ = false;
};

// A folder of its own holding a copy of the program and, if asked, a rotor.dll.
class ProgramFolder {
public:
  explicit ProgramFolder(const char *name, bool withSampleLibrary) {
    folder_ = fs::temp_directory_path() /
              (std::string("tt-program-") + name + "-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder_);
    fs::copy_file(binFolder() / "TessarinTest.exe", Exe(), fs::copy_options::overwrite_existing);
    if (withSampleLibrary)
      fs::copy_file(binFolder().parent_path() / "sample" / "rotor.dll", folder_ / "rotor.dll",
                    fs::copy_options::overwrite_existing);
  }
  ~ProgramFolder() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path Exe() const { return folder_ / "TessarinTest.exe"; }
  const fs::path &Folder() const { return folder_; }

private:
  fs::path folder_;
};

TEST(Program, EndsWithExitCodeZeroWhenItsWindowIsClosed) {
  struct Setup {
    const char *name;
    bool withLibrary;
  };
  for (const Setup setup : {Setup{"no-library", false}, Setup{"with-library", true}}) {
    SCOPED_TRACE(setup.name);
    ProgramFolder folder(setup.name, setup.withLibrary);
    // Started from an empty folder: no rotor.dll in the current directory either.
    RunningProgram program(folder.Exe(), fs::path(FixtureDirectory(L"none")));
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForWindow();
    ASSERT_NE(window, nullptr) << "no Form6 window";
    EXPECT_FALSE(IsZoomed(window));
    EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr); // the window owns its taskbar button
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitForExit(), std::optional<DWORD>(0));
  }
}

TEST(Program, OpensMaximisedWhenStartedSo) {
  RunningProgram program(binFolder() / "TessarinTest.exe", binFolder(), SW_SHOWMAXIMIZED);
  ASSERT_TRUE(program.Started());
  HWND window = program.WaitForWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsZoomed(window));
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(), std::optional<DWORD>(0));
}

} // namespace
