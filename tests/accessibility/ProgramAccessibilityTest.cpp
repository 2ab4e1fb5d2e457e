// The program as another process's screen reader meets it: its window's
// painted controls answer across processes, an LED's default action
// toggles it there, and the result LED shows the library's AND.
#include "RotorFixture.h"
#include "RunningProgram.h"
#include "ScreenReader.h"
#include "WindowReading.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool Checked(IAccessible &led) {
  const long state = StateOf(led);
  return state != -1 && (state & STATE_SYSTEM_CHECKED) != 0;
}

TEST(ProgramAccessibility, AnotherProcessReadsTheControlsAndTogglesTheLeds) {
  ComScope com;
  ProgramCopy folder("accessibility", L"cmd_rotor");
  RunningProgram program(folder);
  ASSERT_TRUE(program.Started());
  HWND window = program.WaitForMainWindow();
  ASSERT_NE(window, nullptr);
  HWND ledA = FindDescendant(window, L"TAbLED", L"LED A");
  HWND ledB = FindDescendant(window, L"TAbLED", L"LED B");
  HWND result = FindDescendant(window, L"TAbLED", L"Led Result");
  HWND spin = FindDescendant(window, L"TAbNumSpin", L"11");
  HWND andButton = FindDescendant(window, L"Button", L"btnAND");
  ASSERT_TRUE(ledA && ledB && result && spin && andButton);

  const AccessiblePtr a = AccessibleOf(ledA), b = AccessibleOf(ledB), r = AccessibleOf(result),
                      s = AccessibleOf(spin);
  ASSERT_TRUE(a && b && r && s);
  Heard heardA{ROLE_SYSTEM_CHECKBUTTON, L"LED A", 0, std::nullopt, L"Toggle"};
  EXPECT_EQ(Hear(*a), heardA);
  EXPECT_EQ(Hear(*r), (Heard{ROLE_SYSTEM_CHECKBUTTON, L"Led Result", STATE_SYSTEM_READONLY,
                             std::nullopt, std::nullopt}));
  EXPECT_EQ(Hear(*s), (Heard{ROLE_SYSTEM_SPINBUTTON, L"nsInt1", STATE_SYSTEM_FOCUSABLE, L"11",
                             std::nullopt}));

  for (IAccessible *led : {a.get(), b.get()}) {
    EXPECT_EQ(led->accDoDefaultAction(ChildId(CHILDID_SELF)), S_OK);
    EXPECT_TRUE(WaitUntil([&] { return Checked(*led); }, 20000));
  }
  EXPECT_FALSE(Checked(*r));
  PostMessageW(andButton, BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return Checked(*r); }, 20000)) << "the result LED after AND";
  EXPECT_EQ(s->accDoDefaultAction(ChildId(1)), S_OK); // "Increase"
  EXPECT_TRUE(WaitUntil([&] { return Hear(*s).value == L"12"; }, 20000));

  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(20000), std::optional<DWORD>(0));
  // The window is gone: what the client still holds fails, without a crash.
  BSTR name = nullptr;
  EXPECT_TRUE(FAILED(a->get_accName(ChildId(CHILDID_SELF), &name)));
  EXPECT_EQ(name, nullptr);
}

} // namespace
