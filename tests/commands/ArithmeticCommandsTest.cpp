// "Add Doubles" and " Multiply Doubles": ebA and ebB converted in the user's
// number format, the library's result written into ebResult; a text that
// does not convert is reported before the library is called.
#include "CommandWindow.h"
#include "RotorFixture.h"

#include <string>

namespace {

class ArithmeticCommands : public CommandWindow {
protected:
  TButton *add() const { return form->btnAddDouble; }
  TButton *multiply() const { return form->btnMultiplyDoubles; }
};

struct Calculation {
  const wchar_t *a, *b;
  bool multiply;
  const wchar_t *shown;
};

void PrintTo(const Calculation &c, std::ostream *out) {
  *out << testing::PrintToString(std::wstring(c.a)) << (c.multiply ? " * " : " + ")
       << testing::PrintToString(std::wstring(c.b));
}

TEST_F(ArithmeticCommands, WriteTheLibrarysResultAsText) {
  ScopedRotorFixture library(L"cmd_rotor");
  const Calculation cases[] = {
      {L"123.456", L"456.789", false, L"580.245"}, // the window's own start values
      {L"123.456", L"456.789", true, L"56393.342784"},
      {L"0.1", L"0.2", false, L"0.3"},
      {L"0.1234567890123456", L"1", false, L"1.12345678901235"}, // rounded to 15 digits
      {L"123456789012345678", L"1", true, L"1.23456789012346E17"},
      {L"  2.5  ", L" 1", false, L"3.5"}, // blanks around a number
      {L"+1.5", L"-2", true, L"-3"},
      {L"1e3", L"0.5", true, L"500"},
      {L"0.00001", L"0", false, L"1E-5"},
  };
  for (const Calculation &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c));
    form->ebResult->SetText(L"before");
    EnterOperands(c.a, c.b);
    ClickQuietly(c.multiply ? multiply() : add());
    EXPECT_EQ(form->ebResult->Text(), c.shown);
    // The operands stay as they were typed.
    EXPECT_EQ(form->ebA->Text(), c.a);
    EXPECT_EQ(form->ebB->Text(), c.b);
  }
}

struct BadOperand {
  const wchar_t *a, *b;
  const wchar_t *report;
};

void PrintTo(const BadOperand &c, std::ostream *out) {
  *out << testing::PrintToString(std::wstring(c.a)) << ", "
       << testing::PrintToString(std::wstring(c.b));
}

TEST_F(ArithmeticCommands, ReportATextThatDoesNotConvertAndLeaveTheResultAlone) {
  const BadOperand cases[] = {
      {L"abc", L"1", L"'abc' is not a valid floating point value."},
      {L"1,000", L"1", L"'1,000' is not a valid floating point value."}, // digit groups
      {L"", L"1", L"'' is not a valid floating point value."},
      {L" 1 2 ", L"1", L"' 1 2 ' is not a valid floating point value."}, // the whole text
      {L"\t1", L"1", L"'\t1' is not a valid floating point value."},
      {L"INF", L"1", L"'INF' is not a valid floating point value."},
      {L"bad", L"worse", L"'bad' is not a valid floating point value."}, // ebA goes first
      {L"1", L"x", L"'x' is not a valid floating point value."},
      {L"1e400", L"1", L"Floating point overflow."}, // beyond a double
      {L"1", L"-1e400", L"Floating point overflow."},
      {L"1e5000", L"1", L"'1e5000' is not a valid floating point value."}, // beyond extended
  };
  for (TButton *button : {add(), multiply()}) {
    for (const BadOperand &c : cases) {
      SCOPED_TRACE(testing::PrintToString(button->Name) + " " + testing::PrintToString(c));
      ScopedRotorFixture library(L"cmd_rotor");
      form->ebResult->SetText(L"kept");
      EnterOperands(c.a, c.b);
      ExpectErrorBox(ClickForBox(button), c.report);
      EXPECT_EQ(form->ebResult->Text(), L"kept");
      // The library was not even loaded.
      EXPECT_EQ(GetModuleHandleW(L"rotor.dll"), nullptr);
    }
  }
  // The window goes on working.
  ScopedRotorFixture library(L"cmd_rotor");
  EnterOperands(L"2", L"3");
  ClickQuietly(add());
  EXPECT_EQ(form->ebResult->Text(), L"5");
}

TEST_F(ArithmeticCommands, ShowZeroWhenTheLibraryOrItsEntryIsMissing) {
  {
    ScopedRotorFixture library(L"none");
    for (TButton *button : {add(), multiply()}) {
      form->ebResult->SetText(L"before");
      ClickQuietly(button);
      EXPECT_EQ(form->ebResult->Text(), L"0") << testing::PrintToString(button->Name);
    }
  }
  // This library exports its sum as "AddDouble", not "Add".
  ScopedRotorFixture library(L"cmd_no_add");
  EnterOperands(L"2", L"3");
  ClickQuietly(add());
  EXPECT_EQ(form->ebResult->Text(), L"0");
  ClickQuietly(multiply());
  EXPECT_EQ(form->ebResult->Text(), L"6");
}

TEST_F(ArithmeticCommands, ShowInfinitiesAndNotANumberAndReportASignallingNaN) {
  // cmd_special's "Add" answers by its first operand.
  ScopedRotorFixture library(L"cmd_special");
  const std::pair<const wchar_t *, const wchar_t *> shown[] = {
      {L"1", L"INF"}, {L"2", L"-INF"}, {L"3", L"NAN"}, {L"5", L"0"}};
  for (const auto &[selector, text] : shown) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(selector)));
    form->ebResult->SetText(L"before");
    EnterOperands(selector, L"0");
    ClickQuietly(add());
    EXPECT_EQ(form->ebResult->Text(), text);
  }
  form->ebResult->SetText(L"kept");
  EnterOperands(L"4", L"0");
  ExpectErrorBox(ClickForBox(add()), L"Invalid floating point operation.");
  EXPECT_EQ(form->ebResult->Text(), L"kept");
  // And the same entry answers again.
  EnterOperands(L"7", L"0.5");
  ClickQuietly(add());
  EXPECT_EQ(form->ebResult->Text(), L"7.5");
}

} // namespace
