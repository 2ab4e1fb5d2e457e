#include "conversions/FormatSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatSettings, SeparatorIsTheSettingWhenItIsOneCharacter) {
  EXPECT_EQ(DecimalSeparatorFromSetting(L","), L',');
  EXPECT_EQ(DecimalSeparatorFromSetting(L"\u066B"), L'\u066B');
  EXPECT_EQ(DecimalSeparatorFromSetting(L"."), L'.');
  EXPECT_EQ(DecimalSeparatorFromSetting(L""), L'.');
  EXPECT_EQ(DecimalSeparatorFromSetting(L",,"), L'.');
  EXPECT_EQ(DecimalSeparatorFromSetting(std::nullopt), L'.');
}

// The test systems use "." (the default Wine prefix, or no locale at all).
TEST(FormatSettings, ReadsPointFromTheDefaultLocale) {
  FormatSettings.DecimalSeparator = L'#';
  ReadFormatSettingsFromLocale();
  EXPECT_EQ(FormatSettings.DecimalSeparator, L'.');
}

} // namespace
