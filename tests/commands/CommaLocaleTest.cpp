// Runs in a Wine prefix whose user locale has the decimal separator ",": the
// arithmetic commands read and write numbers with it.
#include "CommandWindow.h"
#include "RotorFixture.h"
#include "conversions/FormatSettings.h"

namespace {

using CommandsInCommaLocale = CommandWindow;

TEST_F(CommandsInCommaLocale, TheStartValuesAreNotNumbersThere) {
  ASSERT_EQ(FormatSettings.DecimalSeparator, L',') << "the prefix's locale does not use \",\"";
  ScopedRotorFixture library(L"cmd_rotor");
  for (TButton *button : {form->btnAddDouble, form->btnMultiplyDoubles}) {
    SCOPED_TRACE(testing::PrintToString(button->Name));
    ExpectErrorBox(ClickForBox(button), L"'123.456' is not a valid floating point value.");
    EXPECT_EQ(form->ebResult->Text(), L" ");
  }
}

TEST_F(CommandsInCommaLocale, NumbersWithACommaWork) {
  ScopedRotorFixture library(L"cmd_rotor");
  EnterOperands(L"1,5", L"2,25");
  ClickQuietly(form->btnAddDouble);
  EXPECT_EQ(form->ebResult->Text(), L"3,75");
  EnterOperands(L"1,5", L"2");
  ClickQuietly(form->btnMultiplyDoubles);
  EXPECT_EQ(form->ebResult->Text(), L"3");
}

} // namespace
