// The LEDs and "btnAND": clicks on LED A and LED B toggle them, and the AND
// button shows on ledResult whatever the library answers for their states.
// "Add Integers" writes the sum of the two spin boxes into neResult.
#include "CommandWindow.h"
#include "RotorFixture.h"
#include "MessageBoxes.h"
#include "MessagePump.h"

#include <map>

namespace {

using IndicatorCommands = CommandWindow;

TEST_F(IndicatorCommands, LedClicksToggleAndAndShowsTheLibrarysAnswer) {
  // cmd_rotor's ANDER answers 2 for "both on" and 0 otherwise.
  ScopedRotorFixture library(L"cmd_rotor");
  struct Step {
    TControl *clicked;
    bool a, b, result;
  };
  const Step steps[] = {
      {form->btnAND, false, false, false},   // both off
      {form->ledA, true, false, false},      // LED A on
      {form->btnAND, true, false, false},    // only A: the library says 0
      {form->ledB, true, true, false},       // LED B on; the result waits for AND
      {form->btnAND, true, true, true},      // both: the library says 2
      {form->ledA, false, true, true},       // LED A off again
      {form->btnAND, false, true, false},    // back to 0
      {form->ledResult, false, true, false}, // the result lamp takes no clicks
  };
  int number = 0;
  for (const Step &step : steps) {
    SCOPED_TRACE("step " + std::to_string(++number));
    ClickQuietly(step.clicked);
    EXPECT_EQ(form->ledA->Checked(), step.a);
    EXPECT_EQ(form->ledB->Checked(), step.b);
    EXPECT_EQ(form->ledResult->Checked(), step.result);
  }
}

TEST_F(IndicatorCommands, AndSwitchesTheResultOffWithoutTheLibraryOrItsEntry) {
  // cmd_cut_text has no "ANDER" entry.
  for (const wchar_t *fixture : {L"none", L"cmd_cut_text"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(fixture)));
    if (!form->ledA->Checked())
      ClickQuietly(form->ledA);
    if (!form->ledB->Checked())
      ClickQuietly(form->ledB);
    {
      ScopedRotorFixture library(L"cmd_rotor");
      ClickQuietly(form->btnAND);
      ASSERT_TRUE(form->ledResult->Checked());
    }
    ScopedRotorFixture library(fixture);
    ClickQuietly(form->btnAND);
    EXPECT_FALSE(form->ledResult->Checked());
    EXPECT_TRUE(form->ledA->Checked());
    EXPECT_TRUE(form->ledB->Checked());
  }
}

// Everything the window shows, by control name.
std::map<std::wstring, std::wstring> shownState(const TForm6 &form) {
  std::map<std::wstring, std::wstring> state;
  for (const auto &control : form.Controls()) {
    std::wstring shown = WindowText(control->Handle());
    if (const auto *led = dynamic_cast<const TAbLED *>(control.get()))
      shown += led->Checked() ? L" [on]" : L" [off]";
    if (const auto *box = dynamic_cast<const TNumberBox *>(control.get()))
      shown += L" [" + box->Text() + L"]";
    state[control->Name] = shown;
  }
  return state;
}

TEST_F(IndicatorCommands, AddIntegersPutsTheSumIntoNeResultAndChangesNothingElse) {
  ScopedRotorFixture library(L"cmd_rotor");
  auto expected = shownState(*form);
  ClickQuietly(form->AddIntegers);
  EXPECT_EQ(form->neResult->Value(), 24.0);
  EXPECT_EQ(form->neResult->Text(), L"24");
  expected[L"neResult"] = shownState(*form)[L"neResult"];
  EXPECT_EQ(shownState(*form), expected);
  EXPECT_EQ(GetModuleHandleW(L"rotor.dll"), nullptr); // no library call
}

TEST_F(IndicatorCommands, AddIntegersAddsTheCommittedIntegersWithoutOverflow) {
  struct Case {
    double first, second, sum;
    const wchar_t *shown;
  };
  const Case cases[] = {
      {2.5, 0.4, 2, L"2"}, // each value rounded to an integer first, ties to even
      {3.5, -7, -3, L"-3"},
      {2147483647, 2147483647, 4294967294.0, L"4294967294"},
      {-2147483648.0, -1, -2147483649.0, L"-2147483649"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.first) + " + " + testing::PrintToString(c.second));
    form->nsInt1->SetValue(c.first);
    form->nsInt2->SetValue(c.second);
    ClickQuietly(form->AddIntegers);
    EXPECT_EQ(form->neResult->Value(), c.sum);
    EXPECT_EQ(form->neResult->Text(), c.shown);
  }
}

TEST_F(IndicatorCommands, AddIntegersCommitsAnEntryStillBeingTypedFirst) {
  // Typed but not committed: the click takes the focus from the box, which
  // commits the entry before the handler reads the value.
  SetFocus(form->nsInt1->EditHandle());
  SetWindowTextW(form->nsInt1->EditHandle(), L"20");
  ASSERT_EQ(form->nsInt1->ValueAsInt(), 11);
  ClickQuietly(form->AddIntegers);
  EXPECT_EQ(form->nsInt1->ValueAsInt(), 20);
  EXPECT_EQ(form->neResult->Text(), L"33");
}

} // namespace
