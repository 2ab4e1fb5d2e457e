/*
 * Checks the two number boxes, with and without arrow buttons, through their real edit windows.
 * What is typed stays mere text until Enter, loss of focus, an arrow or an arrow key commits it;
 * the committed value is then shown through the format pattern. The tests therefore compare two
 * things, the edit's text and the box's value, which may differ on purpose. Keys and clicks are
 * sent as messages, while the repeat tests also need the real pointer and running timers. The
 * decimal separator is global and is put back after each spin box test.
 */
#include "TestHost.h"

#include "conversions/FormatSettings.h"
#include "indicators/AbNumEdit.h"
#include "indicators/AbNumSpin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using TArrow = TAbNumSpin::TArrow;

// Sends characters straight to the edit, one per message, so the keystroke filter judges each
// against the text as it stands. They go in at the caret or replace the selection, hence the
// SelectAll before most uses.
void Type(HWND edit, const std::wstring &keys) {
  for (wchar_t c : keys)
    SendMessageW(edit, WM_CHAR, c, 1);
}

// These messages bypass TranslateMessage, so no WM_CHAR follows, and the box has to act on the
// key-down itself.
void PressKey(HWND edit, WPARAM key) {
  SendMessageW(edit, WM_KEYDOWN, key, 1);
  SendMessageW(edit, WM_KEYUP, key, 0xC0000001);
}

// The range 0 to -1 is the edit control's way of selecting its whole text; the next typed
// character replaces it.
void SelectAll(HWND edit) {
  SendMessageW(edit, EM_SETSEL, 0, -1);
}

class NumSpinTest : public ::testing::Test {
protected:
  void SetUp() override {
    host.Place(spin, 20, 20, 65, 22);
    spin.SetValue(11);
    // Fetched after Place, since the edit window doesn't exist before the box is created.
    edit = spin.EditHandle();
  }
  void TearDown() override {
    EXPECT_TRUE(recorded.errors.empty());
    // FormatSettings outlives the fixture, so a comma left behind would change what later tests
    // parse and show.
    FormatSettings.DecimalSeparator = L'.';
  }
  void ClickArrow(TArrow arrow) {
    const POINT at = CentreOf(spin.ArrowRect(arrow));
    SendMouse(spin.Handle(), WM_LBUTTONDOWN, at, MK_LBUTTON);
    SendMouse(spin.Handle(), WM_LBUTTONUP, at);
  }
  // Holds the arrow down as a user would: the pointer rests on it.
  void PressArrow(TArrow arrow) {
    POINT at = CentreOf(spin.ArrowRect(arrow));
    // The message needs client coordinates and SetCursorPos needs screen coordinates, so a copy is
    // converted.
    POINT onScreen = at;
    ClientToScreen(spin.Handle(), &onScreen);
    SetCursorPos(onScreen.x, onScreen.y);
    SendMouse(spin.Handle(), WM_LBUTTONDOWN, at, MK_LBUTTON);
  }
  void ReleaseArrow(TArrow arrow) {
    SendMouse(spin.Handle(), WM_LBUTTONUP, CentreOf(spin.ArrowRect(arrow)));
  }
  // Holds the arrow until the box has stepped `repeats` times beyond the
  // press's own step. Another program's window coming up on the shared
  // display meanwhile takes the capture from the box, or moves the real
  // pointer off the arrow, and the repeat stops as it should: such a hold is
  // let go and tried again, up to three times, before the repeat counts as
  // broken. firstPress: the value right after the first press.
  bool HoldUntilRepeated(TArrow arrow, int repeats, double *firstPress = nullptr) {
    // Makes progress positive in both directions: going down from 10 to 8 gives (8 - 10) * -1 = 2
    // steps. Counting steps this way relies on an increment of 1.
    const double direction = arrow == TArrow::Up ? 1 : -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
      PressArrow(arrow);
      // The press is sent synchronously, so its own step is already in this value and isn't
      // counted as a repeat.
      const double pressed = spin.Value();
      if (attempt == 0 && firstPress != nullptr)
        *firstPress = pressed;
      // On success the arrow is still held down, and the caller has to release it or drop the
      // capture.
      if (PumpUntil([&] { return (spin.Value() - pressed) * direction >= repeats; }, 10000))
        return true;
      ReleaseArrow(arrow);
    }
    return false;
  }

  RecordedControlErrors recorded;
  TestHost host;
  TAbNumSpin spin;
  HWND edit = nullptr;
};

TEST_F(NumSpinTest, ShowsTheCommittedValueThroughFormatStr) {
  EXPECT_EQ(WindowText(edit), L"11");
  EXPECT_EQ(WindowText(spin.Handle()), L"11") << "the box's text is its edit's";
  spin.SetValue(13);
  EXPECT_EQ(WindowText(edit), L"13");
  // The pattern shows at most one decimal, so 12.34 appears as 12.3.
  spin.SetValue(12.34);
  EXPECT_EQ(WindowText(edit), L"12.3");
  EXPECT_DOUBLE_EQ(spin.Value(), 12.34) << "the display rounds, the value does not";
}

TEST_F(NumSpinTest, LayoutValueIsShownWhenTheWindowIsCreated) {
  // This box has no window yet when its value is set; creating the window must pick the stored
  // value up.
  TAbNumSpin stored;
  ASSERT_TRUE(stored.SetProperty(L"Value", {L"13"}));
  host.Place(stored, 20, 60, 65, 22);
  EXPECT_EQ(WindowText(stored.EditHandle()), L"13");
  EXPECT_EQ(stored.ValueAsInt(), 13);
}

TEST_F(NumSpinTest, TypingAloneCommitsNothing) {
  SetFocus(edit);
  SelectAll(edit);
  Type(edit, L"42.5");
  EXPECT_EQ(WindowText(edit), L"42.5");
  EXPECT_EQ(spin.Value(), 11);
  EXPECT_EQ(spin.ValueAsInt(), 11);
}

TEST_F(NumSpinTest, EnterCommitsTheEntry) {
  SetFocus(edit);
  SelectAll(edit);
  Type(edit, L"42.5");
  PressKey(edit, VK_RETURN);
  EXPECT_EQ(spin.Value(), 42.5);
  // 42.5 lies halfway between two integers and goes to the even one, 42.
  EXPECT_EQ(spin.ValueAsInt(), 42);
  EXPECT_EQ(WindowText(edit), L"42.5");
  SelectAll(edit);
  Type(edit, L"-7.25");
  PressKey(edit, VK_RETURN);
  EXPECT_EQ(spin.Value(), -7.25);
  EXPECT_EQ(WindowText(edit), L"-7.3") << "shown through FormatStr once committed";
}

// IsDialogMessage normally turns Enter into a press of the default button. The edit has to claim
// the key for itself, or the entry would never be committed on such a form.
TEST_F(NumSpinTest, EnterReachesTheBoxThroughDialogNavigation) {
  SetFocus(edit);
  SelectAll(edit);
  Type(edit, L"8");
  MSG msg{edit, WM_KEYDOWN, VK_RETURN, 1, 0, {}};
  // A form that runs IsDialogMessage must let the edit have its Enter.
  ASSERT_TRUE(IsDialogMessageW(host.Handle(), &msg));
  // Claimed keys are translated and dispatched, which can post a character message; pumping lets
  // that be handled before the check.
  PumpPending();
  EXPECT_EQ(spin.Value(), 8);
}

TEST_F(NumSpinTest, LeavingTheBoxCommitsTheEntry) {
  SetFocus(edit);
  SelectAll(edit);
  Type(edit, L"99");
  EXPECT_EQ(spin.Value(), 11);
  // SetFocus delivers the loss of focus before it returns, so the value can be checked without
  // pumping.
  SetFocus(host.FocusEdit());
  EXPECT_EQ(spin.Value(), 99);
  EXPECT_EQ(spin.ValueAsInt(), 99);
}

// Parsing the shown text again would turn 11.25 into 11.3. Both ways of committing are tried, and
// both must leave unedited text alone.
TEST_F(NumSpinTest, CommittingUnchangedTextKeepsTheExactValue) {
  spin.SetValue(11.25); // shows "11.3"
  SetFocus(edit);
  PressKey(edit, VK_RETURN);
  SetFocus(host.FocusEdit());
  EXPECT_EQ(spin.Value(), 11.25);
}

TEST_F(NumSpinTest, TextThatDoesNotParseRevertsToTheCommittedValue) {
  // Pasted or set text bypasses the keystroke filter.
  for (const wchar_t *bad : {L"abc", L"", L"-", L"1e5", L"1.2.3", L"12,5"}) {
    SetWindowTextW(edit, bad);
    PressKey(edit, VK_RETURN);
    EXPECT_EQ(spin.Value(), 11);
    EXPECT_EQ(WindowText(edit), L"11") << std::string(bad, bad + wcslen(bad));
  }
  // The loop reverts through Enter; this part takes the other path, leaving the box.
  SetFocus(edit);
  SetWindowTextW(edit, L"x");
  SetFocus(host.FocusEdit());
  EXPECT_EQ(WindowText(edit), L"11");
  EXPECT_EQ(spin.Value(), 11);
}

// A refused character is dropped and typing goes on. For "-1-2" the sign and the 1 are taken, the
// second sign would make "-1-" and is refused, and the 2 completes "-12".
TEST_F(NumSpinTest, KeystrokesThatCannotFormANumberAreRefused) {
  const std::pair<const wchar_t *, const wchar_t *> cases[] = {
      {L"12a3", L"123"}, {L"1.2.3", L"1.23"}, {L"-1-2", L"-12"}, {L"+5", L"+5"},
      {L"1 2", L"12"},   {L"1e5", L"15"},     {L".5", L".5"},    {L"--3", L"-3"},
  };
  SetFocus(edit);
  for (const auto &[keys, result] : cases) {
    SelectAll(edit);
    Type(edit, keys);
    EXPECT_EQ(WindowText(edit), result) << std::string(keys, keys + wcslen(keys));
  }
  // A sign may replace a selection at the start, not go after digits.
  SetWindowTextW(edit, L"25");
  // Puts the caret before the digits with nothing selected, so the sign is inserted in front of
  // 25.
  SendMessageW(edit, EM_SETSEL, 0, 0);
  Type(edit, L"-");
  EXPECT_EQ(WindowText(edit), L"-25");
}

// Starting from 11, one step up gives 12 and two down give 10; with an increment of 0.5 the next
// step gives 10.5.
TEST_F(NumSpinTest, ArrowClickCommitsThenStepsByIncrement) {
  ClickArrow(TArrow::Up);
  EXPECT_EQ(spin.Value(), 12);
  EXPECT_EQ(WindowText(edit), L"12");
  ClickArrow(TArrow::Down);
  ClickArrow(TArrow::Down);
  EXPECT_EQ(spin.Value(), 10);
  spin.SetIncrement(0.5);
  ClickArrow(TArrow::Up);
  EXPECT_EQ(WindowText(edit), L"10.5");
  SelectAll(edit);
  Type(edit, L"20");
  ClickArrow(TArrow::Up);
  EXPECT_EQ(spin.Value(), 20.5) << "the typed entry is committed before the step";
  EXPECT_EQ(GetFocus(), edit) << "the keys now work on the box that was clicked";
}

TEST_F(NumSpinTest, ArrowButtonsSitAtTheRightEdgeBesideTheEdit) {
  RECT client{}, editRect{};
  GetClientRect(spin.Handle(), &client);
  GetWindowRect(edit, &editRect);
  // Converts both corners of the rectangle from screen to the box's client coordinates, so it can
  // be compared with the arrow rectangles.
  MapWindowPoints(nullptr, spin.Handle(), reinterpret_cast<POINT *>(&editRect), 2);
  const RECT up = spin.ArrowRect(TArrow::Up), down = spin.ArrowRect(TArrow::Down);
  EXPECT_EQ(up.right, client.right);
  EXPECT_EQ(up.top, client.top);
  EXPECT_EQ(down.bottom, client.bottom);
  // Bottom is exclusive, so equal numbers mean the arrows touch with neither gap nor overlap.
  EXPECT_EQ(up.bottom, down.top);
  EXPECT_LE(editRect.right, up.left);
  EXPECT_GT(editRect.right - editRect.left, 30);
  SendMouse(spin.Handle(), WM_LBUTTONDOWN, POINT{editRect.right, client.bottom / 2}, MK_LBUTTON);
  SendMouse(spin.Handle(), WM_LBUTTONUP, POINT{editRect.right, client.bottom / 2});
  EXPECT_EQ(spin.Value(), 11) << "outside the arrows nothing steps";
}

TEST_F(NumSpinTest, HeldArrowRepeatsUntilReleased) {
  spin.SetStartDelay(500);
  spin.SetInterval(100);
  double firstPress = 0;
  EXPECT_TRUE(HoldUntilRepeated(TArrow::Up, 3, &firstPress)) << "repeats after the start delay";
  // Taken from the first attempt, because a retry would start from a value that earlier steps had
  // already raised.
  EXPECT_EQ(firstPress, 12) << "the press itself steps once";
  ReleaseArrow(TArrow::Up);
  const double released = spin.Value();
  // Four intervals of 100 pass without a step if the release stopped the timer.
  PumpFor(400);
  EXPECT_EQ(spin.Value(), released);
  EXPECT_NE(GetCapture(), spin.Handle());
}

TEST_F(NumSpinTest, RepeatStopsWhenTheCaptureIsLost) {
  spin.SetStartDelay(100);
  spin.SetInterval(50);
  ASSERT_TRUE(HoldUntilRepeated(TArrow::Down, 2)) << "repeats after the start delay";
  // No button release is sent: losing the capture alone has to stop the repeat. The 300 pumped
  // below would hold six intervals of 50.
  ReleaseCapture();
  const double afterLoss = spin.Value();
  PumpFor(300);
  EXPECT_EQ(spin.Value(), afterLoss);
}

// Arrow keys commit before they step, as the buttons do: the typed 5 becomes the value and Down
// makes it 4, not 12.
TEST_F(NumSpinTest, ArrowKeysStepTheBox) {
  SetFocus(edit);
  PressKey(edit, VK_UP);
  PressKey(edit, VK_UP);
  EXPECT_EQ(spin.Value(), 13);
  SelectAll(edit);
  Type(edit, L"5");
  PressKey(edit, VK_DOWN);
  EXPECT_EQ(spin.Value(), 4);
  EXPECT_EQ(WindowText(edit), L"4");
}

TEST_F(NumSpinTest, ValueAsIntRoundsTiesToEven) {
  const std::pair<double, int> cases[] = {
      {11.5, 12}, {12.5, 12}, {-0.5, 0}, {-1.5, -2}, {13.49, 13}};
  for (const auto &[value, rounded] : cases) {
    spin.SetValue(value);
    EXPECT_EQ(spin.ValueAsInt(), rounded) << value;
  }
  SelectAll(edit);
  Type(edit, L"12.5");
  PressKey(edit, VK_RETURN);
  EXPECT_EQ(spin.ValueAsInt(), 12);
}

TEST_F(NumSpinTest, UsesTheUsersDecimalSeparator) {
  FormatSettings.DecimalSeparator = L',';
  spin.SetValue(11.25);
  EXPECT_EQ(WindowText(edit), L"11,3");
  SetFocus(edit);
  SelectAll(edit);
  Type(edit, L"2.5");
  // With a comma as separator the point is dropped as it is typed, leaving the digits 2 and 5.
  EXPECT_EQ(WindowText(edit), L"25") << "'.' is not the separator now";
  SelectAll(edit);
  Type(edit, L"2,5");
  PressKey(edit, VK_RETURN);
  EXPECT_EQ(spin.Value(), 2.5);
  EXPECT_EQ(WindowText(edit), L"2,5");
  FormatSettings.DecimalSeparator = L'.';
  // Rewrites the text from the value with the separator now in force, without a commit or a new
  // value.
  spin.RefreshDisplay();
  EXPECT_EQ(WindowText(edit), L"2.5");
}

// The edit is the tab stop, and WS_EX_CONTROLPARENT lets dialog navigation look inside the box for
// it. Focus given to the box itself is passed on to the edit.
TEST_F(NumSpinTest, TakesTheFocusInItsEdit) {
  EXPECT_TRUE(GetWindowLongW(edit, GWL_STYLE) & WS_TABSTOP);
  EXPECT_TRUE(GetWindowLongW(spin.Handle(), GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
  SetFocus(spin.Handle());
  EXPECT_EQ(GetFocus(), edit);
}

TEST_F(NumSpinTest, LayoutSettings) {
  const std::pair<const wchar_t *, LayoutValue> stored[] = {
      {L"ColorDefault", {L"clWindow"}},
      {L"DigitsBool", {L"0"}},
      {L"DigitsHex", {L"0"}},
      {L"FormatStr", {L"0.00", true}},
      {L"Increment", {L"2.5"}},
      {L"Interval", {L"100"}},
      {L"Options", {L"[]"}},
      {L"StartDelay", {L"500"}},
      {L"Value", {L"11"}},
      {L"TabOrder", {L"2"}},
  };
  for (const auto &[name, value] : stored)
    EXPECT_TRUE(spin.SetProperty(name, value)) << std::string(name, name + wcslen(name));
  // The pattern 0.00 forces two decimals, so this also shows that a changed FormatStr reaches the
  // display.
  EXPECT_EQ(WindowText(edit), L"11.00");
  EXPECT_EQ(spin.Increment(), 2.5);
  EXPECT_EQ(spin.StartDelay(), 500);
  EXPECT_EQ(spin.TabOrder, 2);
  // A name the box doesn't know is reported by false, while a known setting with a refused value
  // throws.
  EXPECT_FALSE(spin.SetProperty(L"MaxValue", {L"10"}));
  EXPECT_THROW(spin.SetProperty(L"Options", {L"[eoLimitMax]"}), std::invalid_argument);
  EXPECT_THROW(spin.SetProperty(L"FormatStr", {L"#,##0", true}), std::invalid_argument);
  EXPECT_THROW(spin.SetProperty(L"ColorDefault", {L"clNoSuchColour"}), std::invalid_argument);
  EXPECT_EQ(WindowText(edit), L"11.00") << "a refused setting changes nothing";
}

TEST_F(NumSpinTest, EditPaintsInColorDefault) {
  const ClientSnapshot shot(spin.Handle());
  EXPECT_EQ(shot.At(0, 0), GetSysColor(COLOR_WINDOW));
  spin.SetColorDefault(L"clWhite");
  const ClientSnapshot white(spin.Handle());
  EXPECT_EQ(white.At(0, 0), RGB(255, 255, 255));
}

// Unlike the spin box fixture, this one leaves placing the box to each test. The box is declared
// after the host, so it is destroyed first.
class NumEditTest : public ::testing::Test {
protected:
  RecordedControlErrors recorded;
  TestHost host;
  TAbNumEdit box;
};

TEST_F(NumEditTest, StartsAtZeroWithoutArrows) {
  host.Place(box, 20, 20, 65, 21);
  EXPECT_EQ(WindowText(box.EditHandle()), L"0");
  EXPECT_EQ(box.Value(), 0);
  RECT client{}, editRect{};
  GetClientRect(box.Handle(), &client);
  GetWindowRect(box.EditHandle(), &editRect);
  MapWindowPoints(nullptr, box.Handle(), reinterpret_cast<POINT *>(&editRect), 2);
  EXPECT_GE(editRect.right, client.right - 2) << "the edit spans the box: no buttons";
  // Clicks at the right edge near the top and the bottom, where the spin box has its arrows, must
  // not step.
  for (LONG y : {1L, client.bottom - 2}) {
    SendMouse(box.Handle(), WM_LBUTTONDOWN, POINT{client.right - 1, y}, MK_LBUTTON);
    SendMouse(box.Handle(), WM_LBUTTONUP, POINT{client.right - 1, y});
  }
  SetFocus(box.EditHandle());
  // The Up key steps the spin box but must leave this one at 0.
  PressKey(box.EditHandle(), VK_UP);
  EXPECT_EQ(box.Value(), 0);
  EXPECT_EQ(WindowText(box.EditHandle()), L"0");
}

TEST_F(NumEditTest, CommitsLikeTheSpinBox) {
  host.Place(box, 20, 20, 65, 21);
  SetFocus(box.EditHandle());
  SelectAll(box.EditHandle());
  Type(box.EditHandle(), L"24");
  EXPECT_EQ(box.Value(), 0);
  // Commits by leaving the box, so the typed 24 replaces the starting 0 just here.
  SetFocus(host.FocusEdit());
  EXPECT_EQ(box.Value(), 24);
  EXPECT_EQ(box.ValueAsInt(), 24);
}

} // namespace
