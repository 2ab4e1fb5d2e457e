// Runs in a Wine prefix of its own: the user changes the decimal separator
// while the program runs, and the system tells the window so.
#include "CommandWindow.h"
#include "RotorFixture.h"

namespace {

// Sets the user's separator and tells the window, as the regional settings
// do; puts "." back at the end.
class UserSeparator {
public:
  UserSeparator(HWND window, const wchar_t *separator) : window_(window) { set(separator); }
  ~UserSeparator() { set(L"."); }
  UserSeparator(const UserSeparator &) = delete;
  UserSeparator &operator=(const UserSeparator &) = delete;

private:
  void set(const wchar_t *separator) {
    EXPECT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator)) << GetLastError();
    SendMessageW(window_, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
  }
  HWND window_;
};

using SeparatorChange = CommandWindow;

TEST_F(SeparatorChange, TheCommandsFollowTheNewSeparatorOnceTheWindowIsTold) {
  ScopedRotorFixture library(L"cmd_rotor");
  EnterOperands(L"1.5", L"2");
  ClickQuietly(form->btnAddDouble);
  ASSERT_EQ(form->ebResult->Text(), L"3.5");
  form->nsInt1->SetValue(2.5);
  ASSERT_EQ(form->nsInt1->Text(), L"2.5");
  {
    UserSeparator comma(form->Handle(), L",");
    // The spin boxes show their values with the new separator at once.
    EXPECT_EQ(form->nsInt1->Text(), L"2,5");
    form->ebResult->SetText(L"kept");
    ExpectErrorBox(ClickForBox(form->btnAddDouble), L"'1.5' is not a valid floating point value.");
    EXPECT_EQ(form->ebResult->Text(), L"kept");
    EnterOperands(L"1,5", L"2");
    ClickQuietly(form->btnMultiplyDoubles);
    EXPECT_EQ(form->ebResult->Text(), L"3");
    ClickQuietly(form->btnAddDouble);
    EXPECT_EQ(form->ebResult->Text(), L"3,5");
  }
  // Back to ".".
  EXPECT_EQ(form->nsInt1->Text(), L"2.5");
  EnterOperands(L"1.5", L"2.25");
  ClickQuietly(form->btnAddDouble);
  EXPECT_EQ(form->ebResult->Text(), L"3.75");
}

} // namespace
