// Window procedures find the object behind a window at every message. Only
// windows the forms made, and still have, yield one.
#include "TestForm.h"
#include "MessageBoxes.h"
#include "MessagePump.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(WindowTie, FindsEachFormAndControlByItsOwnWindowOnly) {
  TTestForm form(TestLayout());
  EXPECT_EQ(TForm::FromHandle(form.Handle()), &form);
  EXPECT_EQ(TControl::FromHandle(form.button->Handle()), form.button);
  EXPECT_EQ(TControl::FromHandle(form.innerLabel->Handle()), form.innerLabel);
  // A control's window is no form, a form's window no control.
  EXPECT_EQ(TForm::FromHandle(form.button->Handle()), nullptr);
  EXPECT_EQ(TControl::FromHandle(form.Handle()), nullptr);
}

TEST(WindowTie, AWindowMadeElsewhereYieldsNothingWhateverItsUserData) {
  // Made with this module's instance and a pointer in its user data, as
  // another part of the program might.
  int unrelated = 42;
  HWND window = CreateWindowExW(0, L"STATIC", L"not ours", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&unrelated));
  EXPECT_EQ(TControl::FromHandle(window), nullptr);
  EXPECT_EQ(TForm::FromHandle(window), nullptr);
  DestroyWindow(window);
  EXPECT_EQ(TControl::FromHandle(nullptr), nullptr);
}

TEST(WindowTie, ControlsLetGoOfTheirWindowsWhenTheFormsWindowGoes) {
  auto form = std::make_unique<TTestForm>(TestLayout());
  HWND formWindow = form->Handle();
  HWND button = form->button->Handle();
  HWND innerLabel = form->innerLabel->Handle();
  DestroyWindow(formWindow);
  EXPECT_FALSE(IsWindow(button));
  EXPECT_EQ(form->Handle(), nullptr);
  EXPECT_EQ(form->button->Handle(), nullptr);
  EXPECT_EQ(form->innerLabel->Handle(), nullptr);
  EXPECT_EQ(TForm::FromHandle(formWindow), nullptr);
  EXPECT_EQ(TControl::FromHandle(button), nullptr);
  EXPECT_EQ(TControl::FromHandle(innerLabel), nullptr);
  form.reset(); // nothing left to destroy twice
}

} // namespace
