// The program itself, run as users run it: it opens its window, ends with
// exit code 0 when the window is closed, and opens maximised when asked.
#include "RotorFixture.h"
#include "RunningProgram.h"
#include "MessageBoxes.h"
#include "MessagePump.h"
#include "win32/ProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path binFolder() {
  return fs::path(ExecutablePath()).parent_path();
}

TEST(Program, EndsWithExitCodeZeroWhenItsWindowIsClosed) {
  struct Setup {
    const char *name;
    const wchar_t *fixture; // the rotor.dll beside the program, if any
  };
  for (const Setup setup : {Setup{"no-library", L""}, Setup{"with-library", L"cmd_rotor"}}) {
    SCOPED_TRACE(setup.name);
    ProgramCopy folder(std::string("exit-") + setup.name, setup.fixture);
    // Started from an empty folder: no rotor.dll in the current directory either.
    RunningProgram program(folder.Exe(), fs::path(FixtureDirectory(L"none")));
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    ASSERT_NE(window, nullptr) << "no Form6 window";
    EXPECT_FALSE(IsZoomed(window));
    EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr); // the window owns its taskbar button
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitForExit(20000), std::optional<DWORD>(0));
  }
}

TEST(Program, OpensMaximisedWhenStartedSo) {
  RunningProgram program(ProgramUnderTest(), binFolder(), SW_SHOWMAXIMIZED);
  ASSERT_TRUE(program.Started());
  HWND window = program.WaitForMainWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsZoomed(window));
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(20000), std::optional<DWORD>(0));
}

} // namespace
