// A library that breaks its contract with the program is named in the
// default error report; nothing the broken entry should have filled is
// touched, and the next click of the same library works. A library that fails
// to start is one the program cannot load: neutral results.
#include "CommandWindow.h"
#include "RotorFixture.h"

namespace {

using BrokenLibrary = CommandWindow;

const std::wstring pastEndFix =
    L" (it may write at most 256 bytes there, its ending zero included).";

TEST_F(BrokenLibrary, AnOverrunTextBufferIsNamedAndTheNextClickWorks) {
  // broken_buffers: Version writes one byte past Str1, ReturnTwoStrings one
  // past Str2.
  ScopedRotorFixture library(L"broken_buffers");
  ExpectErrorBox(ClickForBox(form->btnVersion),
                 L"\"Version\" in rotor.dll wrote past the end of the 256-byte text buffer Str1" +
                     pastEndFix);
  ExpectErrorBox(
      ClickForBox(form->btnReturnTwoStrings),
      L"\"ReturnTwoStrings\" in rotor.dll wrote past the end of the 256-byte text buffer Str2" +
          pastEndFix);
  EXPECT_EQ(form->lblString1->Caption(), L"String1");
  EXPECT_EQ(form->lblString2->Caption(), L"String2");
  ClickQuietly(form->btnGetAzimuth);
  EXPECT_EQ(form->lblGetAzimuth->Caption(), L"90");
}

TEST_F(BrokenLibrary, AChangedPreservedRegisterIsNamedAndTheNextClickWorks) {
  // broken_convention: getAzimuth changes EBX (RBX on x64) before it returns.
  ScopedRotorFixture library(L"broken_convention");
  const std::wstring preserved = sizeof(void *) == 4
                                     ? L"EBX, ESI, EDI and EBP"
                                     : L"RBX, RBP, RDI, RSI, R12 to R15 and XMM6 to XMM15";
  ExpectErrorBox(ClickForBox(form->btnGetAzimuth),
                 std::wstring(L"\"getAzimuth\" in rotor.dll changed the register ") +
                     (sizeof(void *) == 4 ? L"EBX" : L"RBX") +
                     L", which the calling convention preserves (save and restore it in the "
                     L"entry; the convention preserves " +
                     preserved + L").");
  EXPECT_EQ(form->lblGetAzimuth->Caption(), L"lblGetAzimuth");
  EnterOperands(L"2", L"3");
  ClickQuietly(form->btnAddDouble);
  EXPECT_EQ(form->ebResult->Text(), L"5");
}

#if defined(__i386__)
TEST_F(BrokenLibrary, ACdeclEntryIsNamedAndTheNextClickWorks) {
  ScopedRotorFixture library(L"broken_cdecl");
  form->ebResult->SetText(L"kept");
  ExpectErrorBox(ClickForBox(form->btnMultiplyDoubles),
                 L"\"Multiply\" in rotor.dll did not remove its 16 bytes of arguments: it is not "
                 L"stdcall (declare it __stdcall).");
  EXPECT_EQ(form->ebResult->Text(), L"kept");
  ExpectErrorBox(ClickForBox(form->btnAND),
                 L"\"ANDER\" in rotor.dll did not remove its 8 bytes of arguments: it is not "
                 L"stdcall (declare it __stdcall).");
  ClickQuietly(form->btnGetAzimuth); // no arguments: cdecl and stdcall agree
  EXPECT_EQ(form->lblGetAzimuth->Caption(), L"90");
}
#endif

class LibraryThatFailsToStart : public CommandWindow,
                                public testing::WithParamInterface<const wchar_t *> {};

TEST_P(LibraryThatFailsToStart, GivesNeutralResults) {
  ScopedRotorFixture library(GetParam());
  ExpectMessageBox(ClickForBox(form->btnVersion), L"Failure");
  EnterOperands(L"2", L"3");
  ClickQuietly(form->btnAddDouble);
  EXPECT_EQ(form->ebResult->Text(), L"0");
  ClickQuietly(form->btnGetAzimuth);
  EXPECT_EQ(form->lblGetAzimuth->Caption(), L"0");
}

// rc_refuses: DllMain returns FALSE; broken_dllmain: DllMain faults.
INSTANTIATE_TEST_SUITE_P(, LibraryThatFailsToStart,
                         testing::Values(L"rc_refuses", L"broken_dllmain"),
                         [](const testing::TestParamInfo<const wchar_t *> &info) {
                           return std::wstring(info.param) == L"rc_refuses" ? "Refuses" : "Faults";
                         });

} // namespace

namespace {

// sound_handlers: every entry meets an exception and handles it itself.
TEST_F(BrokenLibrary, ALibraryThatHandlesItsOwnExceptionsShowsItsResultsAndNoErrorBox) {
  ScopedRotorFixture library(L"sound_handlers");
  ExpectMessageBox(ClickForBox(form->btnVersion),
                   L"Version: handles its own exceptions and numChar = 7");
  EnterOperands(L"2", L"3");
  ClickQuietly(form->btnMultiplyDoubles);
  EXPECT_EQ(form->ebResult->Text(), L"6");
  ClickQuietly(form->btnAddDouble);
  EXPECT_EQ(form->ebResult->Text(), L"5");
  ClickQuietly(form->btnGetAzimuth);
  EXPECT_EQ(form->lblGetAzimuth->Caption(), L"-1");
  ClickQuietly(form->btnReturnTwoStrings);
  EXPECT_EQ(form->lblString1->Caption(), L"String1: continued");
  EXPECT_EQ(form->lblString2->Caption(), L"String2: by its own handler");
  ClickQuietly(form->ledA);
  ClickQuietly(form->ledB);
  ClickQuietly(form->btnAND);
  EXPECT_TRUE(form->ledResult->Checked());
}

// named_exceptions: each run-time's escaping exception, its object laid out
// as that run-time lays it out, is named by its type and message, and the
// next click works.
TEST_F(BrokenLibrary, AnEscapingExceptionIsNamedByItsTypeAndMessage) {
  ScopedRotorFixture library(L"named_exceptions");
  ExpectErrorBox(ClickForBox(form->btnAddDouble),
                 L"A C++ exception std::runtime_error (\"rotor: boom\") (Visual C++, code "
                 L"E06D7363) thrown in module 'rotor.dll' escaped the entry.");
  ExpectErrorBoxMatching(
      ClickForBox(form->btnGetAzimuth),
      L"A Delphi exception EMyError \\(\"boom\"\\) \\(code 0EEDFADE\\) raised at "
      L"address [0-9A-F]+ in module 'rotor\\.dll' escaped the entry\\.");
#if defined(__x86_64__)
  ExpectErrorBoxMatching(ClickForBox(form->btnAND),
                         L"A C\\+\\+ exception std::runtime_error \\(\"rotor: boom\"\\) \\(GCC, "
                         L"code 20474343\\) raised at address [0-9A-F]+ in module 'rotor\\.dll' "
                         L"escaped the entry\\.");
#endif
  ExpectMessageBox(ClickForBox(form->btnVersion), L"Version: named exceptions and numChar = 8");
}

// broken_exceptions: getAzimuth leaves an exception unhandled, or returns
// with the direction flag set.
TEST_F(BrokenLibrary, AnUnhandledExceptionOrAStateBreachIsNamedAndTheNextClickWorks) {
  ScopedRotorFixture library(L"broken_exceptions");
  HMODULE module = LoadLibraryW(L"rotor.dll");
  ASSERT_NE(module, nullptr);
  const auto setException = reinterpret_cast<void (*)(std::int32_t)>(
      reinterpret_cast<void *>(GetProcAddress(module, "SetException")));
  const auto setStateBreak = reinterpret_cast<void (*)(std::int32_t)>(
      reinterpret_cast<void *>(GetProcAddress(module, "SetStateBreak")));
  setException(1);
  ExpectErrorBoxMatching(ClickForBox(form->btnGetAzimuth),
                         L"Illegal instruction at address [0-9A-F]+ in module 'rotor\\.dll'");
  setException(9);
  ExpectErrorBox(ClickForBox(form->btnGetAzimuth),
                 L"A C++ exception (Visual C++, code E06D7363) thrown in module 'rotor.dll' "
                 L"escaped the entry.");
  // A fault after the library broke its handler chain (32-bit) or its stack
  // pointer (x64): nothing could unwind its frames.
  setException(15);
  ExpectErrorBoxMatching(
      ClickForBox(form->btnGetAzimuth),
      L"Access violation at address [0-9A-F]+ in module 'rotor\\.dll'\\. Read of "
      L"address 0+\\. The library's own clean-up \\(its finally blocks and "
      L"destructors\\) could not run\\.");
  setException(0);
  setStateBreak(1);
  ExpectErrorBox(ClickForBox(form->btnGetAzimuth),
                 L"\"getAzimuth\" in rotor.dll returned with the direction flag set (clear it "
                 L"(cld) before returning; the calling convention expects it clear, and string "
                 L"instructions run backwards while it is set).");
  EXPECT_EQ(form->lblGetAzimuth->Caption(), L"lblGetAzimuth");
  setStateBreak(0);
  ClickQuietly(form->btnGetAzimuth);
  EXPECT_EQ(form->lblGetAzimuth->Caption(), L"90");
  EnterOperands(L"100000000000000.4999", L"0");
  ClickQuietly(form->btnAddDouble);
  EXPECT_EQ(form->ebResult->Text(), L"100000000000001");
  FreeLibrary(module);
}

} // namespace
