// "Return Two Strings" appends the library's two texts to the two labels;
// " Get Azimuth" writes the reading into its label.
#include "CommandWindow.h"
#include "RotorFixture.h"
#include "MessageBoxes.h"
#include "MessagePump.h"

namespace {

using LabelCommands = CommandWindow;

int widthOf(TControl *control) {
  RECT rect;
  GetWindowRect(control->Handle(), &rect);
  return rect.right - rect.left;
}

TEST_F(LabelCommands, ReturnTwoStringsAppendsBothTextsOncePerClick) {
  ScopedRotorFixture library(L"cmd_rotor");
  const int startWidth = widthOf(form->lblString1);
  ClickQuietly(form->btnReturnTwoStrings);
  EXPECT_EQ(form->lblString1->Caption(), L"String1: clockwise");
  EXPECT_EQ(form->lblString2->Caption(), L"String2: counter-clockwise");
  ClickQuietly(form->btnReturnTwoStrings);
  EXPECT_EQ(form->lblString1->Caption(), L"String1: clockwise: clockwise");
  EXPECT_EQ(form->lblString2->Caption(), L"String2: counter-clockwise: counter-clockwise");
  // What the label windows show, grown with their captions.
  EXPECT_EQ(WindowText(form->lblString1->Handle()), L"String1: clockwise: clockwise");
  EXPECT_EQ(WindowText(form->lblString2->Handle()),
            L"String2: counter-clockwise: counter-clockwise");
  EXPECT_GT(widthOf(form->lblString1), startWidth);
}

TEST_F(LabelCommands, ReturnTwoStringsTakesAFullBufferWholeAndACutOneUpToItsZeroByte) {
  // cmd_full_text fills the first buffer to its last byte and puts a zero
  // byte in the middle of the second.
  ScopedRotorFixture library(L"cmd_full_text");
  ClickQuietly(form->btnReturnTwoStrings);
  const std::wstring first = form->lblString1->Caption();
  ASSERT_EQ(first.size(), std::wstring(L"String1: ").size() + 256);
  EXPECT_EQ(first.substr(0, 19), L"String1: 0123456789");
  EXPECT_EQ(first.substr(first.size() - 6, 5), L"01234");
  EXPECT_EQ(form->lblString2->Caption(), L"String2: shown");
}

TEST_F(LabelCommands, ReturnTwoStringsAppendsOnlyTheSeparatorWithoutTheLibraryOrItsEntry) {
  // cmd_special has no "ReturnTwoStrings" entry.
  for (const wchar_t *fixture : {L"none", L"cmd_special"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(fixture)));
    ScopedRotorFixture library(fixture);
    form->lblString1->SetCaption(L"String1");
    form->lblString2->SetCaption(L"String2");
    ClickQuietly(form->btnReturnTwoStrings);
    ClickQuietly(form->btnReturnTwoStrings);
    EXPECT_EQ(form->lblString1->Caption(), L"String1: : ");
    EXPECT_EQ(form->lblString2->Caption(), L"String2: : ");
  }
}

TEST_F(LabelCommands, GetAzimuthWritesTheReadingOrZeroWithoutTheLibraryOrItsEntry) {
  const std::pair<const wchar_t *, const wchar_t *> cases[] = {
      {L"cmd_rotor", L"271"},
      {L"cmd_full_text", L"-45"},
      {L"none", L"0"},
      {L"cmd_cut_text", L"0"}, // no "getAzimuth" entry
  };
  for (const auto &[fixture, shown] : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(fixture)));
    ScopedRotorFixture library(fixture);
    form->lblGetAzimuth->SetCaption(L"lblGetAzimuth");
    ClickQuietly(form->btnGetAzimuth);
    EXPECT_EQ(form->lblGetAzimuth->Caption(), shown);
    EXPECT_EQ(WindowText(form->lblGetAzimuth->Handle()), shown);
  }
}

} // namespace
