// Faults inside the library's entries reach the default error report; the
// program, the window and the same library go on working afterwards.
#include "AddressDigits.h"
#include "CommandWindow.h"
#include "RotorFixture.h"

#include <functional>

namespace {

using LibraryFaults = CommandWindow;

TEST_F(LibraryFaults, AreReportedAndTheSameLibraryWorksOnAfterEach) {
  // cmd_faults: Version reads address 0, ReturnTwoStrings writes read-only
  // data, Add divides (a / b), Multiply multiplies.
  ScopedRotorFixture library(L"cmd_faults");
  const std::wstring violation =
      L"Access violation at address [0-9A-F]" ADDRESS_DIGITS L" in module 'rotor\\.dll'\\. ";
  struct Fault {
    const char *name;
    std::function<void()> prepare;
    TButton *button;
    std::wstring report; // a pattern
  };
  const Fault faults[] = {
      {"null read", [] {}, form->btnVersion,
       violation + L"Read of address 0" ADDRESS_DIGITS L"\\."},
      {"write to read-only data", [] {}, form->btnReturnTwoStrings,
       violation + L"Write of address [0-9A-F]" ADDRESS_DIGITS L"\\."},
      {"division by zero", [this] { EnterOperands(L"1", L"0"); }, form->btnAddDouble,
       L"Floating point division by zero\\."},
      {"zero by zero", [this] { EnterOperands(L"0", L"0"); }, form->btnAddDouble,
       L"Invalid floating point operation\\."},
      {"overflow", [this] { EnterOperands(L"1e308", L"10"); }, form->btnMultiplyDoubles,
       L"Floating point overflow\\."},
  };
  for (const Fault &fault : faults) {
    SCOPED_TRACE(fault.name);
    form->ebResult->SetText(L"kept");
    fault.prepare();
    ExpectErrorBoxMatching(ClickForBox(fault.button), fault.report);
    // Nothing the failed entry should have filled was touched.
    EXPECT_EQ(form->ebResult->Text(), L"kept");
    EXPECT_EQ(form->lblString1->Caption(), L"String1");
    EXPECT_EQ(form->lblString2->Caption(), L"String2");
    EXPECT_TRUE(IsWindowEnabled(form->Handle()));

    // A working entry of the same library, then the working case of the
    // entry that divides, with ebA as the dividend.
    ClickQuietly(form->btnGetAzimuth);
    EXPECT_EQ(form->lblGetAzimuth->Caption(), L"90");
    form->lblGetAzimuth->SetCaption(L"lblGetAzimuth");
    EnterOperands(L"6", L"3");
    ClickQuietly(form->btnAddDouble);
    EXPECT_EQ(form->ebResult->Text(), L"2");
  }
}

TEST_F(LibraryFaults, ARaiserThatIsNotOnTheStackIsSaidSoAndTheProgramIsNotBlamedForIt) {
  // raises_from_unmapped_code: getAzimuth jumps into code outside any
  // module, which calls RaiseException.
  ScopedRotorFixture library(L"raises_from_unmapped_code");
  // The 32-bit stack is read word by word, without frame records: a return
  // address the library's own start-up left below the guard's frame (the
  // click loads it) may be taken for the raise's, and then the library is
  // named; the program never is.
#if defined(__x86_64__)
  const wchar_t *const raiser =
      L" in module 'kernelbase\\.dll' \\(the system's; its caller could not be found on the "
      L"stack\\)";
#else
  const wchar_t *const raiser =
      L" in module ('kernelbase\\.dll' \\(the system's; its caller could not be found on the "
      L"stack\\)|'rotor\\.dll')";
#endif
  for (int round = 0; round < 2; ++round)
    ExpectErrorBoxMatching(ClickForBox(form->btnGetAzimuth),
                           std::wstring(L"Exception E0001234 at address [0-9A-F]" ADDRESS_DIGITS) +
                               raiser + L" escaped the entry\\.");
}

} // namespace
