// The built program in a process of its own, used from outside as a user
// uses it: its buttons and LEDs clicked, its texts and boxes read, and its
// window closed at the end.
#include "MessageBoxes.h"
#include "NotCopyable.h"
#include "RunningProgram.h"
#include "WindowReading.h"
#include "win32/Dpi.h"
#include "win32/KernelHandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

constexpr DWORD StepTimeoutMs = 15000;

// The program's window and the controls a user works with, found by their
// class and the text they start with.
struct ProgramWindow {
  explicit ProgramWindow(HWND form) : form(form) {}

  // Asked again for a while: a program started on a slow machine (the 32-bit
  // test machine) may not answer its first text requests at once.
  HWND find(const wchar_t *className, const wchar_t *text) const {
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindDescendant(form, className, text)) != nullptr; },
              StepTimeoutMs);
    EXPECT_NE(found, nullptr) << testing::PrintToString(std::wstring(text));
    return found;
  }
  // The edit inside a number box of the given class.
  HWND findNumberEdit(const wchar_t *boxClass, const wchar_t *text) const {
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindDescendantIn(form, boxClass, L"Edit", text)) != nullptr; },
              StepTimeoutMs);
    EXPECT_NE(found, nullptr) << testing::PrintToString(std::wstring(text));
    return found;
  }

  HWND form;
  HWND btnVersion = find(L"Button", L"btnVersion");
  HWND btnAddDouble = find(L"Button", L"Add Doubles");
  HWND btnMultiplyDoubles = find(L"Button", L" Multiply Doubles");
  HWND btnReturnTwoStrings = find(L"Button", L"Return Two Strings");
  HWND btnAND = find(L"Button", L"btnAND");
  HWND btnGetAzimuth = find(L"Button", L" Get Azimuth");
  HWND AddIntegers = find(L"Button", L"Add Integers");
  HWND ebA = find(L"Edit", L"123.456");
  HWND ebB = find(L"Edit", L"456.789");
  HWND ebResult = find(L"Edit", L" ");
  HWND lblString1 = find(L"Static", L"String1");
  HWND lblString2 = find(L"Static", L"String2");
  HWND lblGetAzimuth = find(L"Static", L"lblGetAzimuth");
  HWND ledA = find(L"TAbLED", L"LED A");
  HWND ledB = find(L"TAbLED", L"LED B");
  HWND ledResult = find(L"TAbLED", L"Led Result");
  HWND neResult = findNumberEdit(L"TAbNumEdit", L"0");
};

// The program started from a fresh copy with a fixture beside it (or none),
// and its window with every control found; Shown() records what is missing.
struct StartedProgram {
  StartedProgram(const std::string &name, const std::wstring &fixture)
      : copy(name, fixture), program(copy) {
    if (program.Started())
      form = program.WaitForMainWindow();
    if (form != nullptr)
      window.emplace(form);
  }
  bool Shown() const {
    if (!program.Started())
      ADD_FAILURE() << "the program did not start";
    else if (form == nullptr)
      ADD_FAILURE() << "no Form6 window";
    else if (testing::Test::HasFailure())
      ADD_FAILURE() << "a control is missing";
    return window.has_value() && !testing::Test::HasFailure();
  }

  ProgramCopy copy;
  RunningProgram program;
  HWND form = nullptr;
  std::optional<ProgramWindow> window;
};

// Whether an LED's lamp shows on: the middle of the disc at its left edge is lime.
bool lampOn(HWND led) {
  RECT client;
  GetClientRect(led, &client);
  const int size = Scale(13, static_cast<int>(GetDpiForWindow(led)));
  return ShownColor(led, POINT{size / 2, (client.bottom - size) / 2 + size / 2}) == RGB(0, 255, 0);
}

// Waits until the window shows the text; fails with what it shows instead.
void expectTextSoon(HWND window, const std::wstring &text) {
  if (!WaitUntil([&] { return TextOf(window) == text; }, StepTimeoutMs))
    ADD_FAILURE() << "shows " << testing::PrintToString(TextOf(window)) << ", not "
                  << testing::PrintToString(text);
}

// Clicks a button and takes down the one box it opens, pressing OK.
std::optional<SeenBox> clickForBox(const RunningProgram &program, HWND button) {
  PostMessageW(button, BM_CLICK, 0, 0);
  HWND box = WaitForMessageBox(program.Id(), StepTimeoutMs);
  if (box == nullptr)
    return std::nullopt;
  SeenBox seen = ReadMessageBox(box);
  EXPECT_TRUE(PressOk(box)) << "the box stays open";
  return seen;
}

void expectBox(const std::optional<SeenBox> &box, const std::wstring &text, bool errorIcon) {
  ASSERT_TRUE(box.has_value()) << "no box for " << testing::PrintToString(text);
  EXPECT_EQ(box->title, L"Tessarintest"); // from the executable's name
  EXPECT_EQ(box->texts, std::vector<std::wstring>{text});
  EXPECT_EQ(box->icon != nullptr, errorIcon);
  EXPECT_EQ(box->buttons, std::vector<std::wstring>{L"OK"});
}

void closeAndExpectExitCodeZero(const RunningProgram &program, HWND form) {
  PostMessageW(form, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(StepTimeoutMs), std::optional<DWORD>(0));
}

TEST(ProgramUse, EveryCommandWorksAndTheProgramEndsWithExitCodeZero) {
  StartedProgram started("every-command", L"cmd_rotor");
  ASSERT_TRUE(started.Shown());
  const RunningProgram &program = started.program;
  const HWND form = started.form;
  const ProgramWindow &window = *started.window;

  {
    SCOPED_TRACE("Version");
    expectBox(clickForBox(program, window.btnVersion), L"Version: Cmd rotor 7.3 and numChar = 73",
              false);
  }
  {
    SCOPED_TRACE("Add Doubles and Multiply Doubles with the start values");
    PostMessageW(window.btnAddDouble, BM_CLICK, 0, 0);
    expectTextSoon(window.ebResult, L"580.245");
    PostMessageW(window.btnMultiplyDoubles, BM_CLICK, 0, 0);
    expectTextSoon(window.ebResult, L"56393.342784");
  }
  {
    SCOPED_TRACE("a bad number, then a good one");
    SetTextOf(window.ebA, L"abc");
    expectBox(clickForBox(program, window.btnAddDouble),
              L"'abc' is not a valid floating point value.", true);
    EXPECT_EQ(TextOf(window.ebResult), L"56393.342784");
    SetTextOf(window.ebA, L"2");
    SetTextOf(window.ebB, L"3");
    PostMessageW(window.btnAddDouble, BM_CLICK, 0, 0);
    expectTextSoon(window.ebResult, L"5");
  }
  {
    SCOPED_TRACE("Return Two Strings");
    PostMessageW(window.btnReturnTwoStrings, BM_CLICK, 0, 0);
    expectTextSoon(window.lblString1, L"String1: clockwise");
    expectTextSoon(window.lblString2, L"String2: counter-clockwise");
  }
  {
    SCOPED_TRACE("LED A, LED B, then AND");
    ASSERT_FALSE(lampOn(window.ledA) || lampOn(window.ledB) || lampOn(window.ledResult));
    PostClickAtCentre(window.ledA);
    EXPECT_TRUE(WaitUntil([&] { return lampOn(window.ledA); }, StepTimeoutMs)) << "LED A";
    PostMessageW(window.btnAND, BM_CLICK, 0, 0);
    PostClickAtCentre(window.ledB);
    EXPECT_TRUE(WaitUntil([&] { return lampOn(window.ledB); }, StepTimeoutMs)) << "LED B";
    // The click on LED B came after the first AND: the result stayed off then.
    EXPECT_FALSE(lampOn(window.ledResult));
    PostMessageW(window.btnAND, BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return lampOn(window.ledResult); }, StepTimeoutMs)) << "Led Result";
  }
  {
    SCOPED_TRACE("Get Azimuth");
    PostMessageW(window.btnGetAzimuth, BM_CLICK, 0, 0);
    expectTextSoon(window.lblGetAzimuth, L"271");
  }
  {
    SCOPED_TRACE("Add Integers");
    PostMessageW(window.AddIntegers, BM_CLICK, 0, 0);
    expectTextSoon(window.neResult, L"24");
  }
  closeAndExpectExitCodeZero(program, form);
}

TEST(ProgramUse, WithoutALibraryTheCommandsShowTheirNeutralResults) {
  StartedProgram started("no-library", L"");
  ASSERT_TRUE(started.Shown());
  const RunningProgram &program = started.program;
  const HWND form = started.form;
  const ProgramWindow &window = *started.window;

  expectBox(clickForBox(program, window.btnVersion), L"Failure", false);
  PostMessageW(window.btnAddDouble, BM_CLICK, 0, 0);
  expectTextSoon(window.ebResult, L"0");
  PostMessageW(window.btnReturnTwoStrings, BM_CLICK, 0, 0);
  expectTextSoon(window.lblString1, L"String1: ");
  PostMessageW(window.btnGetAzimuth, BM_CLICK, 0, 0);
  expectTextSoon(window.lblGetAzimuth, L"0");
  closeAndExpectExitCodeZero(program, form);
}

// A library that breaks its contract is named in the error report, and the
// program goes on: the next click works, and it ends with exit code 0.
TEST(ProgramUse, ABrokenLibraryIsNamedAndTheProgramGoesOn) {
  struct Case {
    const char *folder;
    const wchar_t *fixture;
    HWND ProgramWindow::*button;
    std::wstring report;
  };
  const std::wstring changedRegister =
      std::wstring(L"\"getAzimuth\" in rotor.dll changed the register ") +
      (sizeof(void *) == 4 ? L"EBX" : L"RBX") + L", which the calling convention preserves";
  const Case cases[] = {
      {"broken-buffers", L"broken_buffers", &ProgramWindow::btnReturnTwoStrings,
       L"\"ReturnTwoStrings\" in rotor.dll wrote past the end of the 256-byte text buffer Str2 (it "
       L"may write at most 256 bytes there, its ending zero included)."},
      {"broken-convention", L"broken_convention", &ProgramWindow::btnGetAzimuth, changedRegister},
      // getAzimuth executes an illegal instruction (chosen by the variable below).
      {"broken-exceptions", L"broken_exceptions", &ProgramWindow::btnGetAzimuth,
       L"Illegal instruction at address "},
  };
  SetEnvironmentVariableW(L"BROKEN_EXCEPTIONS_KIND", L"1");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.folder);
    StartedProgram started(c.folder, c.fixture);
    ASSERT_TRUE(started.Shown());
    const RunningProgram &program = started.program;
    const HWND form = started.form;
    const ProgramWindow &window = *started.window;

    const std::optional<SeenBox> box = clickForBox(program, window.*c.button);
    ASSERT_TRUE(box.has_value()) << "no error report";
    ASSERT_EQ(box->texts.size(), 1u);
    EXPECT_EQ(box->texts[0].substr(0, c.report.size()), c.report);
    EXPECT_NE(box->icon, nullptr);
    EXPECT_EQ(TextOf(window.lblString1), L"String1");
    SetTextOf(window.ebA, L"2");
    SetTextOf(window.ebB, L"3");
    PostMessageW(window.btnAddDouble, BM_CLICK, 0, 0);
    expectTextSoon(window.ebResult, L"5");
    closeAndExpectExitCodeZero(program, form);
  }
  SetEnvironmentVariableW(L"BROKEN_EXCEPTIONS_KIND", nullptr);
}

// A thread that Add starts reads address 0 some 200 ms after Add returned,
// which ends a plain host: the program names it, ends only that thread, and
// the window and the next click go on.
TEST(ProgramUse, AFaultOnALibrarysThreadIsNamedAndTheProgramGoesOn) {
  StartedProgram started("thread-fault", L"thread_after_return");
  ASSERT_TRUE(started.Shown());
  const ProgramWindow &window = *started.window;
  const std::optional<SeenBox> box = clickForBox(started.program, window.btnAddDouble);
  ASSERT_TRUE(box.has_value()) << "no error report";
  ASSERT_EQ(box->texts.size(), 1u);
  const std::wstring named =
      L"A thread started during the call of \"Add\" in rotor.dll faulted: Access violation at "
      L"address ";
  EXPECT_EQ(box->texts[0].substr(0, named.size()), named);
  EXPECT_NE(box->icon, nullptr);
  expectTextSoon(window.ebResult, L"580.245");
  PostMessageW(window.btnGetAzimuth, BM_CLICK, 0, 0);
  expectTextSoon(window.lblGetAzimuth, L"271");
  closeAndExpectExitCodeZero(started.program, started.form);
}

// A library that handles its own exceptions shows its own results: getAzimuth
// reads address 0 inside its own handler and answers -1.
TEST(ProgramUse, ALibraryThatHandlesItsOwnExceptionsShowsItsResults) {
  StartedProgram started("sound-handlers", L"sound_handlers");
  ASSERT_TRUE(started.Shown());
  const ProgramWindow &window = *started.window;
  PostMessageW(window.btnGetAzimuth, BM_CLICK, 0, 0);
  expectTextSoon(window.lblGetAzimuth, L"-1");
  SetTextOf(window.ebA, L"2");
  SetTextOf(window.ebB, L"3");
  PostMessageW(window.btnMultiplyDoubles, BM_CLICK, 0, 0);
  expectTextSoon(window.ebResult, L"6");
  closeAndExpectExitCodeZero(started.program, started.form);
}

// A call that does not return: after the program's delay (10 s in what
// ships, shorter in the test build) a notice from a thread of its own names
// it; "Keep waiting" brings it back after the delay again, the call's return
// takes it away by itself, and "End the program" ends it with exit code 1.
class HungCall : NotCopyable {
public:
  HungCall() : release_(CreateEventW(nullptr, TRUE, FALSE, ReleaseName)) {}
  ~HungCall() {
    SetEvent(release_.get()); // a program still running gets its call back
  }
  void Release() const { SetEvent(release_.get()); }
  void Hold() const { ResetEvent(release_.get()); }

private:
  // The name the fixture's "getAzimuth" waits on (tests/fixtures/e2e_hang.cpp).
  static constexpr const wchar_t *ReleaseName = L"TessarinTest-e2e-release-getAzimuth";
  KernelHandle release_;
};

// Long enough for the shipped delay of 10 s, on a slow machine too.
constexpr DWORD NoticeTimeoutMs = 60000;

// The notice for the hung call, once it shows: it names the entry and its
// library and offers the two answers, and it is not the stuck UI thread's.
HWND expectNotice(const RunningProgram &program, HWND form) {
  const HWND notice = WaitForMessageBox(program.Id(), NoticeTimeoutMs);
  if (notice == nullptr) {
    ADD_FAILURE() << "no notice for the hung call";
    return nullptr;
  }
  const SeenBox seen = ReadMessageBox(notice);
  EXPECT_EQ(seen.title, L"Tessarintest");
  const std::wstring named = L"\"getAzimuth\" in rotor.dll does not return";
  EXPECT_NE(std::find(seen.texts.begin(), seen.texts.end(), named), seen.texts.end())
      << testing::PrintToString(seen.texts);
  EXPECT_EQ(seen.buttons, (std::vector<std::wstring>{L"Keep waiting", L"End the program"}));
  EXPECT_NE(GetWindowThreadProcessId(notice, nullptr), GetWindowThreadProcessId(form, nullptr));
  return notice;
}

TEST(ProgramUse, AHungCallIsNamedAndBothAnswersWork) {
  const HungCall hung;
  StartedProgram started("hung-call", L"e2e_hang");
  ASSERT_TRUE(started.Shown());
  const RunningProgram &program = started.program;
  const ProgramWindow &window = *started.window;

  PostMessageW(window.btnGetAzimuth, BM_CLICK, 0, 0);
  {
    SCOPED_TRACE("keep waiting: the notice goes, and comes back while the call still runs");
    const HWND notice = expectNotice(program, started.form);
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(PressButton(notice, L"Keep waiting"));
  }
  {
    SCOPED_TRACE("the call returns: the notice goes by itself, and the window answers again");
    const HWND again = expectNotice(program, started.form);
    ASSERT_NE(again, nullptr);
    hung.Release();
    EXPECT_TRUE(WaitUntilGone(again, StepTimeoutMs)) << "the notice stays after the call returned";
    expectTextSoon(window.lblGetAzimuth, L"33");
  }
  {
    SCOPED_TRACE("end the program");
    hung.Hold();
    PostMessageW(window.btnGetAzimuth, BM_CLICK, 0, 0);
    const HWND notice = expectNotice(program, started.form);
    ASSERT_NE(notice, nullptr);
    PressButton(notice, L"End the program");
    EXPECT_EQ(program.WaitForExit(StepTimeoutMs), std::optional<DWORD>(1));
  }
}

} // namespace
