// Building a form from its layout: controls land in the fields, clicks reach
// the handlers bound by name, and whatever the layout or the form lacks is
// an error with its line when the form is created.
#include "LayoutErrors.h"
#include "MessageBoxes.h"
#include "MessagePump.h"
#include "TestForm.h"
#include "forms/Layout.h"
#include "win32/Dpi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

namespace {

class LoadedForm : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TTestForm>(TestLayout());
    form->Show(SW_SHOWNORMAL);
    PumpPending();
  }
  std::unique_ptr<TTestForm> form;
};

TEST_F(LoadedForm, PutsEveryControlInItsFieldAsAChildWindowOfItsParent) {
  ASSERT_NE(form->button, nullptr);
  ASSERT_NE(form->innerLabel, nullptr);
  EXPECT_EQ(GetParent(form->button->Handle()), form->Handle());
  EXPECT_EQ(GetParent(form->innerButton->Handle()), form->panel->Handle());
  EXPECT_EQ(GetParent(form->innerLabel->Handle()), form->panel->Handle());
  EXPECT_EQ(form->FindControl(L"edit"), form->edit);
  EXPECT_EQ(WindowText(form->Handle()), L"Test");
  EXPECT_EQ(WindowText(form->edit->Handle()), L"text");
  EXPECT_EQ(form->edit->Text(), L"text");
}

TEST_F(LoadedForm, ClicksReachTheBoundHandlerWithTheControlAsSender) {
  SendMessageW(form->button->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(form->clicks, 1);
  EXPECT_EQ(form->lastSender, form->button);
  // Inside a panel: the panel passes the notification on.
  SendMessageW(form->innerButton->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(form->clicks, 2);
  EXPECT_EQ(form->lastSender, form->innerButton);
}

TEST_F(LoadedForm, TypedTextIsTheEditsText) {
  SetWindowTextW(form->edit->Handle(), L"typed");
  EXPECT_EQ(form->edit->Text(), L"typed");
  form->edit->SetText(L"set");
  EXPECT_EQ(WindowText(form->edit->Handle()), L"set");
}

TEST_F(LoadedForm, LabelsTakeTheSizeOfTheirCaption) {
  const auto extent = [this](const std::wstring &text) {
    HDC dc = GetDC(form->label->Handle());
    SelectObject(dc, form->Font());
    SIZE size;
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    ReleaseDC(form->label->Handle(), dc);
    return SIZE{size.cx, metrics.tmHeight};
  };
  for (const std::wstring caption : {L"Label", L"Label: a much longer caption than before"}) {
    form->label->SetCaption(caption);
    const RECT r = RectInParent(form->label->Handle());
    const SIZE expected = extent(caption);
    EXPECT_EQ(r.right - r.left, expected.cx) << caption;
    EXPECT_EQ(r.bottom - r.top, expected.cy) << caption;
    EXPECT_EQ(r.left, Scale(10, form->Dpi())); // it grows to the right
    EXPECT_EQ(WindowText(form->label->Handle()), caption);
  }
}

TEST_F(LoadedForm, LabelsEndAtTheirParentsEdgeAndFollowTheFormsWidth) {
  const auto clientWidth = [](HWND window) {
    RECT client;
    GetClientRect(window, &client);
    return static_cast<int>(client.right);
  };
  const std::wstring longCaption(200, L'W');
  // In a panel: the window stops at the panel's edge, the caption stays whole.
  form->innerLabel->SetCaption(longCaption);
  EXPECT_EQ(RectInParent(form->innerLabel->Handle()).right, clientWidth(form->panel->Handle()));
  EXPECT_EQ(WindowText(form->innerLabel->Handle()), longCaption);
  EXPECT_EQ(form->innerLabel->Caption(), longCaption);
  // Not wrapped: what fits of the first line is what shows.
  EXPECT_EQ(GetWindowLongPtrW(form->innerLabel->Handle(), GWL_STYLE) & SS_TYPEMASK,
            SS_LEFTNOWORDWRAP);
  // On the form: a wider form shows more of the caption, a narrower one less.
  form->label->SetCaption(longCaption);
  for (const int width : {400, 250}) {
    SCOPED_TRACE(width);
    const SIZE outer = WindowSizeForClient(
        SIZE{Scale(width, form->Dpi()), 200}, GetWindowLongPtrW(form->Handle(), GWL_STYLE),
        GetWindowLongPtrW(form->Handle(), GWL_EXSTYLE), form->Dpi());
    SetWindowPos(form->Handle(), nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(RectInParent(form->label->Handle()).right, clientWidth(form->Handle()));
  }
  // A short caption again: the window shrinks back to it.
  form->innerLabel->SetCaption(L"Inner");
  EXPECT_LT(RectInParent(form->innerLabel->Handle()).right, clientWidth(form->panel->Handle()));
}

TEST_F(LoadedForm, AmpersandsShowAsWrittenAndMarkNoAccelerator) {
  form->button->SetCaption(L"A&B");
  EXPECT_EQ(form->button->Caption(), L"A&B");
  // A push button shows "&&" as one "&"; a label is told not to interpret it.
  EXPECT_EQ(WindowText(form->button->Handle()), L"A&&B");
  form->label->SetCaption(L"C&D");
  EXPECT_EQ(WindowText(form->label->Handle()), L"C&D");
  EXPECT_TRUE(GetWindowLongPtrW(form->label->Handle(), GWL_STYLE) & SS_NOPREFIX);
  EXPECT_EQ(ButtonWindowText(L"&&x&"), L"&&&&x&&");
}

TEST_F(LoadedForm, PanelsAreContainersThatDialogNavigationEnters) {
  EXPECT_TRUE(GetWindowLongPtrW(form->panel->Handle(), GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
  EXPECT_FALSE(GetWindowLongPtrW(form->panel->Handle(), GWL_STYLE) & WS_TABSTOP);
  EXPECT_EQ(form->panel->Color().Rgb(), RGB(192, 220, 192));
  // A label on the panel shows the panel's colour behind its text.
  HDC dc = GetDC(form->innerLabel->Handle());
  const auto brush = reinterpret_cast<HBRUSH>(
      SendMessageW(form->panel->Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                   reinterpret_cast<LPARAM>(form->innerLabel->Handle())));
  EXPECT_EQ(GetBkColor(dc), RGB(192, 220, 192));
  ReleaseDC(form->innerLabel->Handle(), dc);
  LOGBRUSH logBrush{};
  ASSERT_TRUE(GetObjectW(brush, sizeof logBrush, &logBrush));
  EXPECT_EQ(logBrush.lbColor, RGB(192, 220, 192));
}

TEST(LayoutLoader, TabOrderNotCreationOrderDecidesWhereTabGoes) {
  std::string layout = TestLayout();
  const auto setTab = [&layout](const std::string &control, int tab) {
    const std::size_t line = layout.find("control " + control + " ");
    const std::size_t at = layout.find("TabOrder=", line);
    layout.replace(at, 10, "TabOrder=" + std::to_string(tab));
  };
  // Created as button, edit, panel: a cycle this order must not follow.
  setTab("button", 0);
  setTab("panel", 1);
  setTab("edit", 2);
  TTestForm form(layout);
  form.Show(SW_SHOWNORMAL);
  PumpPending();
  const HWND expected[] = {form.button->Handle(), form.innerButton->Handle(), form.edit->Handle()};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const HWND next = expected[(i + 1) % std::size(expected)];
    EXPECT_EQ(GetNextDlgTabItem(form.Handle(), expected[i], FALSE), next) << "after stop " << i;
    EXPECT_EQ(GetNextDlgTabItem(form.Handle(), next, TRUE), expected[i]) << "before stop " << i + 1;
  }
}

TEST(LayoutLoader, WhatTheFormOrItsKindsLackStopsTheFormsCreationWithTheLine) {
  // Each text is appended to a layout that is complete otherwise.
  const LayoutErrorCase cases[] = {
      LayoutErrorCase{"control other TGauge Test\n", 8, L"unknown control kind TGauge"},
      LayoutErrorCase{"control other TButton Test Wobble=1\n", 8,
                      L"unknown property Wobble of TButton"},
      LayoutErrorCase{"control other TButton Test Left=\"ten\"\n", 8, L"Left: "},
      LayoutErrorCase{"control other TButton Test\n", 8, L"the form has no field other"},
      LayoutErrorCase{"control other TButton Test OnClick=otherClick\n", 8,
                      L"no handler otherClick"},
      LayoutErrorCase{"control other TButton button\n", 8, L"no container button"},
      LayoutErrorCase{"control other TButton nowhere\n", 8, L"no container nowhere"},
      LayoutErrorCase{"defaults TPanel Color=clPurple\ncontrol p2 TPanel Test\n", 8, L"Color: "},
      LayoutErrorCase{"defaults TLabel Caption=1\ncontrol p2 TLabel Test\n", 8, L"Caption: "}};
  ExpectLayoutErrors(cases, [](const char *extra) { TTestForm form(TestLayout(extra)); });
}

TEST(LayoutLoader, RejectsAFieldOfAnotherKindAndAFieldWithoutControl) {
  std::string wrongKind = TestLayout();
  wrongKind.replace(wrongKind.find("control label TLabel"), 20, "control label TEdit ");
  EXPECT_THROW(TTestForm{wrongKind}, ELayoutError);

  std::string missing = TestLayout();
  missing.erase(missing.find("control innerLabel"));
  try {
    TTestForm form(missing);
    FAIL() << "a field without control was accepted";
  } catch (const ELayoutError &error) {
    EXPECT_NE(error.Message().find(L"no control for the field innerLabel"), std::wstring::npos);
  }
}

TEST(LayoutLoader, RejectsUnknownFormProperties) {
  std::string layout = TestLayout();
  layout.insert(layout.find('\n'), " Transparency=3");
  EXPECT_THROW(TTestForm{layout}, ELayoutError);
}

// A window the system refuses is an error that names the control and keeps
// the system's own error code, for the error box to show.
TEST(ControlWindow, ThatCannotBeCreatedThrowsTheSystemErrorWithTheControlsName) {
  TButton button;
  button.Name = L"btnProbe";
  HWND notAWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0xDEAD0));
  try {
    button.CreateHandle(notAWindow, 96);
    FAIL() << "a child of no window was created";
  } catch (const std::system_error &error) {
    EXPECT_EQ(error.code().category(), std::system_category());
    EXPECT_EQ(error.code().value(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_NE(std::string(error.what()).find("btnProbe"), std::string::npos) << error.what();
  }
}

} // namespace
