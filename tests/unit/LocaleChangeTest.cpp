// Runs in a Wine prefix of its own: it changes the user's decimal separator
// while the program runs, as the regional settings do, and reads it again.
#include "conversions/FormatSettings.h"
#include "conversions/StrToFloat.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// Sets the user's separator for the length of a test and puts "." back.
class UserSeparator {
public:
  explicit UserSeparator(const wchar_t *separator) { set(separator); }
  ~UserSeparator() { set(L"."); }
  UserSeparator(const UserSeparator &) = delete;
  UserSeparator &operator=(const UserSeparator &) = delete;

private:
  static void set(const wchar_t *separator) {
    ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator)) << GetLastError();
  }
};

TEST(LocaleChange, ReadingAgainTakesTheNewSeparator) {
  ReadFormatSettingsFromLocale();
  ASSERT_EQ(FormatSettings.DecimalSeparator, L'.');
  {
    UserSeparator comma(L",");
    ReadFormatSettingsFromLocale();
    EXPECT_EQ(FormatSettings.DecimalSeparator, L',');
    EXPECT_EQ(StrToFloat(L"2,5"), 2.5L);
  }
  ReadFormatSettingsFromLocale();
  EXPECT_EQ(FormatSettings.DecimalSeparator, L'.');
}

TEST(LocaleChange, ASeparatorOfTwoCharactersFallsBackToPoint) {
  FormatSettings.DecimalSeparator = L',';
  UserSeparator twoCharacters(L"<>");
  ReadFormatSettingsFromLocale();
  EXPECT_EQ(FormatSettings.DecimalSeparator, L'.');
}

} // namespace
