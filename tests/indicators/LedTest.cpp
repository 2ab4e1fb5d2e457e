/*
 * Checks the LED control's clicks, layout settings and painting on real windows. The fixture
 * places one LED in a host window, counts its clicks and records the errors that controls report;
 * tests send mouse messages straight to the control or go through the system's input queue.
 * Painting is judged by reading pixels, from the screen where the timing of a redraw matters and
 * from snapshots where the picture does. The tests need a visible desktop, and those that use the
 * capture, focus or pointer share these with the rest of the desktop. A second, parameterised
 * fixture repeats the drawing checks at two resolutions.
 */
#include "TestHost.h"

#include "conversions/Errors.h"
#include "indicators/AbLED.h"

#include <gtest/gtest.h>

#include <array>

namespace {

class LedTest : public ::testing::Test {
protected:
  void SetUp() override {
    host.Place(led, 20, 20, 73, 33);
    led.SetCaption(L"LED A");
    led.OnClick = [this](TObject *sender) {
      ++clicks;
      lastSender = sender;
    };
  }
  // An error left in the record fails the test, so a test that provokes one on purpose has to
  // clear the record first.
  void TearDown() override { EXPECT_TRUE(recorded.errors.empty()); }

  // Sends both messages synchronously, so the click handler has run by the time this returns.
  void LeftClick(POINT at) {
    SendMouse(led.Handle(), WM_LBUTTONDOWN, at, MK_LBUTTON);
    SendMouse(led.Handle(), WM_LBUTTONUP, at);
  }
  RECT Client() const {
    RECT r{};
    GetClientRect(led.Handle(), &r);
    return r;
  }

  // Construction runs downwards and destruction upwards: errors are recorded from before the host
  // exists until after it is gone, and the LED is destroyed before its host.
  RecordedControlErrors recorded;
  TestHost host;
  TAbLED led;
  int clicks = 0;
  TObject *lastSender = nullptr;
};

TEST_F(LedTest, LeftClickAnywhereInsideRaisesOneClickAndLeavesCheckedAlone) {
  const RECT client = Client();
  // The right and bottom of a RECT lie just outside it, so the last pixel inside is one less in
  // each direction.
  const std::array<POINT, 3> places{CentreOf(led.LampRect()),
                                    POINT{30, client.bottom / 2},                // caption
                                    POINT{client.right - 1, client.bottom - 1}}; // blank corner
  // Running both states shows that a click neither sets nor clears the lamp; a toggling control
  // would fail in both rounds.
  for (bool checked : {false, true}) {
    led.SetChecked(checked);
    for (POINT at : places) {
      clicks = 0;
      LeftClick(at);
      EXPECT_EQ(clicks, 1) << "at " << at.x << "," << at.y;
      EXPECT_EQ(led.Checked(), checked);
    }
  }
  EXPECT_EQ(lastSender, &led);
}

TEST_F(LedTest, PressInsideAndReleaseOutsideRaisesNothing) {
  const RECT client = Client();
  // The points lie left of the client area, right of it and on the first row below it, as
  // client.bottom is already outside.
  for (POINT outside : {POINT{-3, 5}, POINT{client.right + 2, 5}, POINT{5, client.bottom}}) {
    SendMouse(led.Handle(), WM_LBUTTONDOWN, POINT{5, 5}, MK_LBUTTON);
    EXPECT_EQ(GetCapture(), led.Handle()) << "the release must reach the LED";
    SendMouse(led.Handle(), WM_LBUTTONUP, outside);
    EXPECT_NE(GetCapture(), led.Handle());
  }
  EXPECT_EQ(clicks, 0);
}

// A release counts as a click just when the LED still holds a press. The first release has no
// press before it; the second follows a press that was cancelled by losing the capture.
TEST_F(LedTest, ReleaseWithoutPressOrAfterLostCaptureRaisesNothing) {
  SendMouse(led.Handle(), WM_LBUTTONUP, POINT{5, 5});
  SendMouse(led.Handle(), WM_LBUTTONDOWN, POINT{5, 5}, MK_LBUTTON);
  ReleaseCapture(); // e.g. a window popped up in between
  SendMouse(led.Handle(), WM_LBUTTONUP, POINT{5, 5});
  EXPECT_EQ(clicks, 0);
}

// Windows replaces the second press of a double click with WM_LBUTTONDBLCLK. The first press and
// release give the one click, and the release after the double-click message must add none.
TEST_F(LedTest, DoubleClickRaisesExactlyOneClick) {
  const POINT at{5, 5};
  SendMouse(led.Handle(), WM_LBUTTONDOWN, at, MK_LBUTTON);
  SendMouse(led.Handle(), WM_LBUTTONUP, at);
  SendMouse(led.Handle(), WM_LBUTTONDBLCLK, at, MK_LBUTTON);
  SendMouse(led.Handle(), WM_LBUTTONUP, at);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(GetClassLongW(led.Handle(), GCL_STYLE) & CS_DBLCLKS)
      << "without CS_DBLCLKS the second press arrives as a plain press";
}

TEST_F(LedTest, RightAndMiddleClicksRaiseNothing) {
  const POINT at{5, 5};
  for (auto [down, up, dbl] :
       {std::array<UINT, 3>{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
        std::array<UINT, 3>{WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK}}) {
    // The order is that of a real double click: press, release, double-click message, release.
    SendMouse(led.Handle(), down, at);
    SendMouse(led.Handle(), up, at);
    SendMouse(led.Handle(), dbl, at);
    SendMouse(led.Handle(), up, at);
  }
  EXPECT_EQ(clicks, 0);
}

// Through the system's own input path: hit testing, activation and its
// double-click detection.
TEST_F(LedTest, RealMouseClicksTakeNoFocusAndADoubleClickCountsOnce) {
  // The final focus check proves something just when the focus starts in the host's edit, so the
  // test stops here otherwise.
  ASSERT_EQ(GetFocus(), host.FocusEdit());
  POINT at = CentreOf(led.LampRect());
  ClientToScreen(led.Handle(), &at);
  SetCursorPos(at.x, at.y);
  // Lets the pointer move be handled before the first button event.
  PumpFor(50);
  // Without a move flag, SendInput presses at the current pointer position. The event goes into
  // the input queue, so nothing reaches the LED until messages are pumped.
  auto press = [](DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
  };
  press(MOUSEEVENTF_LEFTDOWN);
  press(MOUSEEVENTF_LEFTUP);
  PumpFor(100);
  EXPECT_EQ(clicks, 1);
  PumpFor(GetDoubleClickTime() + 100); // so the next pair is a double click of its own
  clicks = 0;
  press(MOUSEEVENTF_LEFTDOWN);
  press(MOUSEEVENTF_LEFTUP);
  press(MOUSEEVENTF_LEFTDOWN);
  press(MOUSEEVENTF_LEFTUP);
  PumpFor(100);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(GetFocus(), host.FocusEdit());
  // Without WS_TABSTOP, Tab passes over the LED, which matches its not taking the focus on a
  // click.
  EXPECT_FALSE(GetWindowLongW(led.Handle(), GWL_STYLE) & WS_TABSTOP);
}

// The handler's exception must not leave the window procedure: LeftClick returns normally and the
// error is found in the record.
TEST_F(LedTest, ErrorOfTheClickHandlerGoesToTheErrorHandler) {
  led.OnClick = [](TObject *) { throw EConvertError(L"'x' is not a valid floating point value"); };
  LeftClick(POINT{5, 5});
  ASSERT_EQ(recorded.errors.size(), 1u);
  // Rethrowing checks the type as well: a stored error of another type escapes this catch and
  // fails the test.
  try {
    std::rethrow_exception(recorded.errors.front());
  } catch (const EConvertError &e) {
    EXPECT_EQ(e.Message(), L"'x' is not a valid floating point value");
  }
  recorded.errors.clear();
  // The capture must be given up although the handler threw, or the LED would go on taking the
  // mouse input.
  EXPECT_NE(GetCapture(), led.Handle());
}

// SetProperty has three outcomes: true for a setting it takes, false for a name it doesn't know
// (Blink), and an exception for a known name with a value it refuses (Mode as mToggle).
TEST_F(LedTest, LayoutSettingsAreKeptAndUnknownOnesRefused) {
  const std::array<std::pair<const wchar_t *, LayoutValue>, 9> stored{{
      {L"Caption", {L"LED B", true}},
      {L"Flashing", {L"false"}},
      {L"Frequency", {L"ff1Hz"}},
      {L"StatusInt", {L"0"}},
      {L"StatusBit", {L"0"}},
      {L"GroupIndex", {L"0"}},
      {L"Mode", {L"mIndicator"}},
      {L"LED_Position", {L"lpLeft"}},
      {L"Spacing", {L"7"}},
  }};
  for (const auto &[name, value] : stored)
    EXPECT_TRUE(led.SetProperty(name, value)) << std::string(name, name + wcslen(name));
  EXPECT_EQ(WindowText(led.Handle()), L"LED B");
  EXPECT_EQ(led.Spacing(), 7);
  EXPECT_EQ(led.Mode(), TLEDMode::mIndicator);
  EXPECT_TRUE(led.SetProperty(L"Left", {L"18"}));
  EXPECT_EQ(led.Left, 18);
  EXPECT_FALSE(led.SetProperty(L"Blink", {L"true"}));
  EXPECT_THROW(led.SetProperty(L"Mode", {L"mToggle"}), std::invalid_argument);
  EXPECT_THROW(led.SetProperty(L"Checked", {L"1"}), std::invalid_argument);
}

TEST_F(LedTest, SetCheckedRedrawsTheLampAtOnce) {
  const POINT centre = CentreOf(led.LampRect());
  // Reads what is on the display, so a redraw that was merely requested would not show here.
  WindowDC screen(led.Handle());
  led.SetChecked(true);
  // No message loop ran: the lamp must be on the screen already.
  EXPECT_EQ(GetPixel(screen.Get(), centre.x, centre.y), Lime);
  led.SetChecked(false);
  EXPECT_EQ(GetPixel(screen.Get(), centre.x, centre.y), GetSysColor(COLOR_BTNFACE));
}

// Covers both ways of redrawing: an immediate one would wipe out the blue mark, and a postponed
// one would leave an update region waiting.
TEST_F(LedTest, SettingTheCurrentValueDoesNotRedraw) {
  led.SetChecked(true);
  const POINT centre = CentreOf(led.LampRect());
  WindowDC screen(led.Handle());
  SetPixel(screen.Get(), centre.x, centre.y, RGB(0, 0, 255)); // a mark only a redraw removes
  led.SetChecked(true);
  RECT pending{};
  EXPECT_FALSE(GetUpdateRect(led.Handle(), &pending, FALSE));
  EXPECT_EQ(GetPixel(screen.Get(), centre.x, centre.y), RGB(0, 0, 255));
}

TEST_F(LedTest, RepeatedRepaintsKeepTheGdiObjectCount) {
  // Taken before the count and kept until the end, so that objects created on first use are
  // already in the starting number.
  ClientSnapshot warmUp(led.Handle());
  const int before = CountGdiObjects();
  ASSERT_GT(before, 0);
  for (int i = 0; i < 1000; ++i) {
    // Toggling matters, because setting the current value paints nothing. The message sent next
    // covers the second way of painting, into a device context the caller supplies.
    led.SetChecked(!led.Checked()); // paints through WM_PAINT
    SendMessageW(led.Handle(), WM_PRINTCLIENT, 0, PRF_CLIENT);
  }
  PumpPending();
  // One object lost per round would add about 1000, so a margin of 4 absorbs unrelated changes and
  // still catches a leak.
  EXPECT_LE(CountGdiObjects() - before, 4);
}

// The drawing at the designed resolution and at 150 %.
class LedDrawingTest : public ::testing::TestWithParam<int> {
protected:
  RecordedControlErrors recorded;
  // GoogleTest sets the parameter before it constructs the fixture, so it can be used in a member
  // initialiser.
  TestHost host{GetParam()};
  TAbLED led;
};

TEST_P(LedDrawingTest, LampCaptionAndBackground) {
  host.Place(led, 20, 20, 73, 33);
  led.SetCaption(L"LED A");
  const int dpi = GetParam();
  const int lampSize = Scale(13, dpi);
  // First column where the caption may start: at 96 dpi the lamp takes columns 0 to 12 and the gap
  // 13 to 17, so this is 18.
  const int gapEnd = lampSize + Scale(5, dpi);
  const RECT lamp = led.LampRect();
  EXPECT_EQ(lamp.right - lamp.left, lampSize);
  EXPECT_EQ(lamp.bottom - lamp.top, lampSize);
  EXPECT_EQ(lamp.left, 0);
  // For a centred lamp top plus bottom equals the height, which avoids halving. At 96 dpi a lamp
  // from 10 to 23 in a height of 33 gives 33; the tolerance of 1 allows for an odd remainder.
  EXPECT_LE(std::abs((lamp.top + lamp.bottom) - Scale(33, dpi)), 1) << "vertically centred";

  for (bool checked : {false, true}) {
    led.SetChecked(checked);
    const ClientSnapshot shot(led.Handle());
    const POINT centre = CentreOf(lamp);
    EXPECT_EQ(shot.At(centre.x, centre.y), checked ? Lime : GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(shot.At(shot.Width() - 1, 0), PanelGreen) << "background from the parent";
    EXPECT_NE(shot.At(lamp.left, centre.y), PanelGreen) << "the rim shows";
    // Anything not exactly the panel's green counts as text, so softened glyph edges count too,
    // and a single stray pixel in the gap fails the test.
    int textPixelsInGap = 0, textPixelsAfter = 0;
    for (int y = 0; y < shot.Height(); ++y)
      for (int x = lampSize; x < shot.Width(); ++x)
        if (shot.At(x, y) != PanelGreen)
          ++(x < gapEnd ? textPixelsInGap : textPixelsAfter);
    EXPECT_EQ(textPixelsInGap, 0) << "the caption starts Spacing pixels right of the lamp";
    EXPECT_GT(textPixelsAfter, 20) << "the caption is drawn";
  }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, LedDrawingTest, ::testing::Values(96, 144));

} // namespace
