// The two boxes of the forms layer, read from the real windows while they
// are open: the default error report and ShowMessage.
#include "TestForm.h"
#include "MessageBoxes.h"
#include "MessagePump.h"
#include "conversions/Errors.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/ErrorReport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

struct PeriodCase {
  const wchar_t *message;
  const wchar_t *shown;
};

// The last character is compared by its code, not by whether it ends a sentence. A slash (0x2F)
// lies just above the period (0x2E) and gets one added, while a hyphen (0x2D), an exclamation mark
// or a tab lies below and gets none.
TEST(ErrorReportText, AddsAPeriodUnlessTheMessageIsEmptyOrEndsAtOrBelowIt) {
  const PeriodCase cases[] = {PeriodCase{L"Floating point overflow", L"Floating point overflow."},
                              PeriodCase{L"", L""},
                              PeriodCase{L"Done.", L"Done."},
                              PeriodCase{L"Why?", L"Why?."}, // '?' lies above '.'
                              PeriodCase{L"Wow!", L"Wow!"},
                              PeriodCase{L"a-", L"a-"},
                              PeriodCase{L"a/", L"a/."},
                              PeriodCase{L"tab\t", L"tab\t"},
                              PeriodCase{L"'x' is not a valid floating point value",
                                         L"'x' is not a valid floating point value."},
                              PeriodCase{L"\u00e9", L"\u00e9."}};
  for (const PeriodCase &c : cases)
    EXPECT_EQ(ErrorReportText(c.message), c.shown)
        << testing::PrintToString(std::wstring(c.message));
}

// Each test gets its own form, shown and brought to the foreground before a box is opened over it.
class BoxesOverAForm : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TTestForm>(TestLayout());
    form->Show(SW_SHOWNORMAL);
    SetForegroundWindow(form->Handle());
    PumpPending();
  }

  // Clicks the form's button, whose handler runs action; a watcher closes the
  // box that comes up and tells what it showed.
  std::optional<DialogSnapshot> clickShowing(std::function<void()> action,
                                             DialogWatcher::Close how = DialogWatcher::Close::Ok) {
    // The action stays in onClick after the call, so a later plain click would run it again unless
    // it is replaced or cleared.
    form->onClick = std::move(action);
    // The watcher has to exist before the click: SendMessageW returns only once the handler has
    // finished, and the handler waits in the modal box until something closes it.
    DialogWatcher watcher(how);
    SendMessageW(form->button->Handle(), BM_CLICK, 0, 0);
    return watcher.Result();
  }

  std::unique_ptr<TTestForm> form;
};

struct ThrownCase {
  std::function<void()> raise;
  const wchar_t *shown;
};

TEST_F(BoxesOverAForm, AnErrorEscapingAHandlerIsReportedAndTheWindowGoesOn) {
  // Covers the library's own exceptions as well as a standard one with narrow text. EOverflow is
  // thrown without a message and brings its own, and a text that already ends in a period must not
  // get a second one.
  const ThrownCase cases[] = {
      {[] { throw EConvertError(L"'abc' is not a valid floating point value"); },
       L"'abc' is not a valid floating point value."},
      {[] { throw EOverflow(); }, L"Floating point overflow."},
      {[] { throw Exception(L"Already ends."); }, L"Already ends."},
      {[] { throw std::runtime_error("plain library error"); }, L"plain library error."},
  };
  // With a null instance LoadIconW returns the shared system icon, so handles can be compared
  // directly and the icon must not be destroyed.
  HICON errorIcon = LoadIconW(nullptr, IDI_ERROR);
  int clicks = 0;
  for (const ThrownCase &thrown : cases) {
    const std::optional<DialogSnapshot> box = clickShowing(thrown.raise);
    ++clicks;
    // Stops the test here, as the lines below dereference the snapshot.
    ASSERT_TRUE(box.has_value()) << "no error box for " << testing::PrintToString(thrown.shown);
    EXPECT_EQ(box->title, Application.Title);
    ASSERT_EQ(box->texts.size(), 1u);
    EXPECT_EQ(box->texts[0], thrown.shown);
    EXPECT_EQ(box->buttons, std::vector<std::wstring>{L"OK"});
    EXPECT_NE(box->icon, nullptr);
    EXPECT_EQ(box->icon, errorIcon);
    EXPECT_FALSE(box->ownerEnabled); // modal over the window
    EXPECT_TRUE(box->closedAsAsked);
    // The form counts the click before the action throws, so the count is 1 after the first case
    // and 4 after the last.
    EXPECT_EQ(form->clicks, clicks); // the handler ran up to the error
  }
  // The window still works.
  form->onClick = nullptr;
  // Sent without a watcher, since with onClick cleared no box should open. This is the fifth
  // click.
  SendMessageW(form->button->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(form->clicks, clicks + 1);
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

TEST_F(BoxesOverAForm, ShowMessageShowsTheTextUnderTheTitleWithOneDefaultOkAndNoIcon) {
  const std::optional<DialogSnapshot> box =
      clickShowing([] { ShowMessage(L"Version: 1.2.3 and numChar = 42"); });
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->title, Application.Title);
  EXPECT_EQ(box->texts, std::vector<std::wstring>{L"Version: 1.2.3 and numChar = 42"});
  EXPECT_EQ(box->buttons, std::vector<std::wstring>{L"OK"});
  EXPECT_EQ(box->defaultButtonId, IDOK);
  EXPECT_EQ(box->icon, nullptr);
  // Snapshot values were taken while the box was open, so the form counts as disabled here,
  // although it is enabled again by the time this line runs.
  EXPECT_FALSE(box->ownerEnabled);
  EXPECT_FALSE(box->otherWindowsEnabled);
  EXPECT_TRUE(box->closedAsAsked);
  EXPECT_TRUE(IsWindowEnabled(form->Handle())); // and enabled again after
}

TEST_F(BoxesOverAForm, ShowMessageIsCentredInTheWorkAreaOfTheActiveWindowsMonitor) {
  // Away from the centre, so that centring on the window would differ.
  SetWindowPos(form->Handle(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // The box has closed by the time this returns, and the form has not moved since, so the monitor
  // looked up below is still the one the box was placed on.
  const std::optional<DialogSnapshot> box = clickShowing([] { ShowMessage(L"Centred"); });
  ASSERT_TRUE(box.has_value());
  MONITORINFO monitor{};
  // GetMonitorInfoW fails unless the structure's size is filled in first.
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(form->Handle(), MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT &work = monitor.rcWork;
  // One pixel of tolerance absorbs integer halving: a box 301 wide in a work area of 0 to 1920 may
  // sit at 809 to 1110, whose midpoint comes out as 959 instead of 960.
  EXPECT_NEAR((box->rect.left + box->rect.right) / 2, (work.left + work.right) / 2, 1);
  EXPECT_NEAR((box->rect.top + box->rect.bottom) / 2, (work.top + work.bottom) / 2, 1);
}

TEST_F(BoxesOverAForm, ShowMessageGoesAwayWithEscAndWithTheCloseBox) {
  for (DialogWatcher::Close how : {DialogWatcher::Close::Escape, DialogWatcher::Close::CloseBox}) {
    const std::optional<DialogSnapshot> box = clickShowing([] { ShowMessage(L"Dismiss me"); }, how);
    ASSERT_TRUE(box.has_value());
    // The way of closing is cast to a number because a scoped enum has no stream output of its
    // own.
    EXPECT_TRUE(box->closedAsAsked) << "close way " << static_cast<int>(how);
  }
}

} // namespace
