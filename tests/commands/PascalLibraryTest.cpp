// Libraries built by Free Pascal, whose run-time handles faults in its own
// way: what an entry handles itself shows its own answer and no box, as in
// any host; what escapes is named as a Free Pascal exception of the library.
#include "AddressDigits.h"
#include "CommandWindow.h"
#include "RotorFixture.h"

#include <functional>
#include <string>

namespace {

using PascalLibrary = CommandWindow;

TEST_F(PascalLibrary, WhatItsEntriesHandleShowsTheirAnswersAndAnEscapeIsNamed) {
  // pas_handlers: Multiply divides by zero inside try ... except (-2),
  // getAzimuth reads address 0 (-1), Add raises and catches (-3),
  // ReturnTwoStrings masks every trap and puts the masks back; ANDER's raise
  // escapes.
  ScopedRotorFixture library(L"pas_handlers");
  struct Handled {
    const char *name;
    TButton *button;
    std::function<std::wstring()> shown;
    const wchar_t *answer;
  };
  const Handled handled[] = {
      {"float fault", form->btnMultiplyDoubles, [this] { return form->ebResult->Text(); }, L"-2"},
      {"access violation", form->btnGetAzimuth, [this] { return form->lblGetAzimuth->Caption(); },
       L"-1"},
      {"raise", form->btnAddDouble, [this] { return form->ebResult->Text(); }, L"-3"},
      {"masks put back", form->btnReturnTwoStrings,
       [this] { return form->lblString1->Caption() + L"|" + form->lblString2->Caption(); },
       L"String1: from|String2: Free Pascal"},
  };
  for (int round = 0; round < 2; ++round) {
    form->lblString1->SetCaption(L"String1"); // each click appends to them
    form->lblString2->SetCaption(L"String2");
    for (const Handled &entry : handled) {
      SCOPED_TRACE(entry.name);
      ClickQuietly(entry.button);
      EXPECT_EQ(entry.shown(), entry.answer);
    }
    ExpectErrorBoxMatching(
        ClickForBox(form->btnAND),
        L"A Free Pascal exception Exception \\(\"escapes the entry\"\\) \\(code E0465043\\) "
        L"raised at address "
        L"[0-9A-F]" ADDRESS_DIGITS L" in module 'rotor\\.dll' escaped the entry\\.");
  }
}

TEST_F(PascalLibrary, AnEscapeRunsItsFinallyBlockAndItsOwnStackOverflowHandlerAnswers) {
  // pas_cleanup: Add raises inside try ... finally and nobody catches it;
  // Version reports how many of its finally blocks ran; getAzimuth
  // overflows the stack inside try ... except on EStackOverflow (-4), every
  // time. A plain host dies on getAzimuth under 64-bit Wine (the dispatch
  // has too little stack left there), and on its second call in the 32-bit
  // machine (nothing puts the stack's guard page back).
  ScopedRotorFixture library(L"pas_cleanup");
  for (int round = 1; round <= 2; ++round) {
    ExpectErrorBoxMatching(
        ClickForBox(form->btnAddDouble),
        L"A Free Pascal exception Exception \\(\"escapes through a finally block\"\\) "
        L"\\(code E0465043\\) raised at address "
        L"[0-9A-F]" ADDRESS_DIGITS L" in module 'rotor\\.dll' escaped the entry\\.");
    ExpectMessageBox(ClickForBox(form->btnVersion),
                     L"Version: finally blocks run and numChar = " + std::to_wstring(round));
    ClickQuietly(form->btnGetAzimuth);
    EXPECT_EQ(form->lblGetAzimuth->Caption(), L"-4");
  }
}

TEST_F(PascalLibrary, AnEscapingRaiseIsNamedByItsClassAndMessage) {
  // pas_named: Add raises EMyError.Create('boom'), Multiply an EMyError of
  // 300 'x's, getAzimuth an object whose class is no Exception.
  ScopedRotorFixture library(L"pas_named");
  const std::wstring at =
      L" raised at address "
      L"[0-9A-F]" ADDRESS_DIGITS L" in module 'rotor\\.dll' escaped the entry\\.";
  ExpectErrorBoxMatching(ClickForBox(form->btnAddDouble),
                         L"A Free Pascal exception EMyError \\(\"boom\"\\) \\(code E0465043\\)" +
                             at);
  ExpectErrorBoxMatching(ClickForBox(form->btnMultiplyDoubles),
                         L"A Free Pascal exception EMyError \\(\"x{200}\u2026\"\\) \\(code "
                         L"E0465043\\)" +
                             at);
  ExpectErrorBoxMatching(ClickForBox(form->btnGetAzimuth),
                         L"A Free Pascal exception TNotAnException \\(code E0465043\\)" + at);
  ExpectMessageBox(ClickForBox(form->btnVersion), L"Version: named raises and numChar = 9");
}

TEST_F(PascalLibrary, ThatSetsItsOwnRoundingAtStartUpLeavesTheProgramsAlone) {
  // pas_startup_control rounds toward zero in single precision from its
  // start-up on.
  ScopedRotorFixture library(L"pas_startup_control");
  EnterOperands(L"123.456", L"456.789");
  ClickQuietly(form->btnAddDouble);
  EXPECT_EQ(form->ebResult->Text(), L"580.245");
  EnterOperands(L"100000000000000.4999", L"1");
  ClickQuietly(form->btnMultiplyDoubles);
  EXPECT_EQ(form->ebResult->Text(), L"100000000000001");
}

} // namespace
