// The guard sees an exception only when the library left it unhandled, as a
// plain host does: what the library handles itself (its own frame handlers,
// its own vectored handler, a stack overflow included) gives the library's
// result, and what it leaves is named after the library's frames were
// unwound, their clean-up run. A library that broke its handler chain or its
// stack, so that the system cannot bring the exception back to the guard, is
// named too, and so is a clean-up that raised while it was unwound: the
// message then says that the clean-up could not run.
#include "AddressDigits.h"
#include "GuardTestSupport.h"
#include "guard/faults/GuardErrors.h"

#include <delayimp.h>

#include <regex>

namespace {

using IntFunc = std::int32_t (*)();
using VoidFunc = void (*)();
using RaiseFunc = void (*)(std::uint32_t, std::uint32_t, const ULONG_PTR *);

struct HandledCase {
  const char *entry;
  std::int32_t result;
};

void PrintTo(const HandledCase &c, std::ostream *out) {
  *out << c.entry;
}

class LibraryHandledTest : public testing::TestWithParam<HandledCase> {};

TEST_P(LibraryHandledTest, GivesTheLibrarysResultAndNoError) {
  const HandledCase &c = GetParam();
  const GuardFaults library;
  const auto entry = library.entry<IntFunc>(c.entry);
  const std::uint16_t x87Before = ReadX87Control();
  for (int attempt = 0; attempt < 3; ++attempt) {
    WriteMxcsr(defaultMxcsr);
    std::int32_t result = 0;
    EXPECT_NO_THROW(Guarded([&] { result = entry(); }));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(ReadMxcsr(), defaultMxcsr);
    EXPECT_EQ(ReadX87Control(), x87Before);
  }
  ExpectNormalCallWorks(library);
}

INSTANTIATE_TEST_SUITE_P(OwnHandlers, LibraryHandledTest,
                         testing::Values(HandledCase{"HandledAccessViolation", -1},
                                         HandledCase{"HandledZeroDivide", -2},
                                         HandledCase{"HandledOwnException", -3},
                                         HandledCase{"HandledMsvcThrow", -4},
                                         HandledCase{"HandledBreakpoint", -5},
                                         HandledCase{"HandledByOwnVectoredHandler", -6},
                                         HandledCase{"HandledStackOverflow", -7}),
                         [](const auto &info) { return std::string(info.param.entry); });

// What the delay-load helper passes with its exceptions, filled as it does.
FARPROC importSlot = nullptr;
DelayLoadInfo delayInfo{sizeof(DelayLoadInfo),      nullptr, &importSlot, "helper.dll",
                        {TRUE, {"HelperFunction"}}, nullptr, nullptr,     ERROR_MOD_NOT_FOUND};

struct UnhandledCase {
  const char *name;
  void (*raise)(const GuardFaults &);
  const wchar_t *message; // a pattern
};

void PrintTo(const UnhandledCase &c, std::ostream *out) {
  *out << c.name;
}

#define AT_IN(module) L" at address [0-9A-F]" ADDRESS_DIGITS L" in module '" module L"'"
// Raised through the system by this test program's own code, which stands
// for the library here: the program's own frames are never taken for the
// raiser's, so it is placed in another module that called the system, or
// said not to be found.
#define FROM_OWN_CODE                                                                              \
  AT_IN(L"[^']+") L"( \\(the system's; its caller could not be found on the stack\\))?"
#define CLEANUP_SKIPPED                                                                            \
  L"\\. The library's own clean-up \\(its finally blocks and destructors\\) could not run"

void raiseCode(const GuardFaults &library, std::uint32_t code,
               std::initializer_list<ULONG_PTR> parameters = {}) {
  library.entry<RaiseFunc>("Raise")(code, static_cast<std::uint32_t>(parameters.size()),
                                    parameters.begin());
}

const UnhandledCase unhandledCases[] = {
    {"IllegalInstruction", [](const GuardFaults &l) { l.entry<VoidFunc>("IllegalInstruction")(); },
     L"Illegal instruction" AT_IN(L"rotor\\.dll")},
    {"PrivilegedInstruction",
     [](const GuardFaults &l) { l.entry<VoidFunc>("PrivilegedInstruction")(); },
     L"Privileged instruction" AT_IN(L"rotor\\.dll")},
    {"Breakpoint", [](const GuardFaults &l) { l.entry<VoidFunc>("Breakpoint")(); },
     L"Breakpoint \\(an int3 instruction\\)" AT_IN(L"rotor\\.dll")},
    {"SingleStep", [](const GuardFaults &l) { l.entry<VoidFunc>("SingleStep")(); },
     L"Single step \\(the trap flag was set\\)" AT_IN(L"rotor\\.dll")},
    {"GuardPage", [](const GuardFaults &l) { l.entry<IntFunc>("TouchGuardPage")(); },
     L"Guard page violation" AT_IN(L"rotor\\.dll") L"\\. Read of address [0-9A-F]" ADDRESS_DIGITS},
    {"MsvcThrow", [](const GuardFaults &l) { l.entry<VoidFunc>("RaiseMsvcThrow")(); },
     L"A C\\+\\+ exception \\(Visual C\\+\\+, code E06D7363\\) thrown in module 'rotor\\.dll' "
     L"escaped the entry"},
    {"GccThrow", [](const GuardFaults &l) { raiseCode(l, 0x20474343); },
     L"A C\\+\\+ exception \\(GCC, code 20474343\\) raised" FROM_OWN_CODE L" escaped the entry"},
    {"DelphiRaise",
     [](const GuardFaults &l) {
       raiseCode(l, 0x0EEDFADE,
                 {reinterpret_cast<ULONG_PTR>(l.data("ReadOnlyWord")), 0, 0, 0, 0, 0, 0});
     },
     L"A Delphi exception \\(code 0EEDFADE\\) raised" AT_IN(L"rotor\\.dll") L" escaped the entry"},
    {"Misalignment", [](const GuardFaults &l) { raiseCode(l, EXCEPTION_DATATYPE_MISALIGNMENT); },
     L"Datatype misalignment" FROM_OWN_CODE},
    {"ArrayBounds", [](const GuardFaults &l) { raiseCode(l, EXCEPTION_ARRAY_BOUNDS_EXCEEDED); },
     L"Array bounds exceeded" FROM_OWN_CODE},
    {"InPageError",
     [](const GuardFaults &l) {
       raiseCode(l, EXCEPTION_IN_PAGE_ERROR, {1, 0x5000, 0xC000009C});
     },
     L"In-page error" FROM_OWN_CODE L"\\. Write of address 0+5000"},
    {"DelayLoadModule",
     [](const GuardFaults &l) {
       raiseCode(l, 0xC06D007E, {reinterpret_cast<ULONG_PTR>(&delayInfo)});
     },
     L"The entry needed the DLL 'helper\\.dll', delay-loaded by module 'guard_tests\\.exe', "
     L"which could not be loaded \\(exception C06D007E\\)\\."},
    {"DelayLoadFunction",
     [](const GuardFaults &l) {
       raiseCode(l, 0xC06D007F, {reinterpret_cast<ULONG_PTR>(&delayInfo)});
     },
     L"The entry needed the function 'HelperFunction' of the DLL 'helper\\.dll', delay-loaded by "
     L"module 'guard_tests\\.exe', which does not export it \\(exception C06D007F\\)\\."},
    // A pointer that leads nowhere is shown as nothing, never followed.
    {"DelayLoadWithoutInformation", [](const GuardFaults &l) { raiseCode(l, 0xC06D007E, {0x10}); },
     L"The entry needed the DLL '', delay-loaded by module '', which could not be loaded "
     L"\\(exception C06D007E\\)\\."},
    {"OwnCode", [](const GuardFaults &l) { raiseCode(l, 0xE1234567); },
     L"Exception E1234567" FROM_OWN_CODE L" escaped the entry"},
};

class UnhandledExceptionTest : public testing::TestWithParam<UnhandledCase> {};

TEST_P(UnhandledExceptionTest, IsNamedAndTheLibraryGoesOn) {
  const UnhandledCase &c = GetParam();
  const GuardFaults library;
  const std::uint16_t x87Before = ReadX87Control();
  for (int attempt = 0; attempt < 2; ++attempt) {
    WriteMxcsr(defaultMxcsr);
    const std::wstring message =
        GuardedFailure(typeid(EExternalException), [&] { c.raise(library); });
    EXPECT_TRUE(std::regex_match(message, std::wregex(c.message)))
        << testing::PrintToString(message);
    EXPECT_EQ(ReadMxcsr(), defaultMxcsr);
    EXPECT_EQ(ReadX87Control(), x87Before);
  }
  ExpectNormalCallWorks(library);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnhandledExceptionTest, testing::ValuesIn(unhandledCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(UnreachableFrame, AFaultAfterTheLibraryBrokeItsChainOrStackIsNamed) {
  const GuardFaults library;
#if defined(__i386__)
  const auto breakThenFault = library.entry<IntFunc>("BreakChainThenFault");
#else
  const auto breakThenFault = library.entry<IntFunc>("BreakStackThenFault");
#endif
#if defined(__i386__)
  void *chainBefore;
  asm volatile("movl %%fs:0, %0" : "=r"(chainBefore));
#endif
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::wstring message =
        GuardedFailure(typeid(EAccessViolation), [&] { breakThenFault(); });
    EXPECT_TRUE(
        std::regex_match(message, std::wregex(L"Access violation" AT_IN(
                                      L"rotor\\.dll") L"\\. Read of "
                                                      L"address 0" ADDRESS_DIGITS CLEANUP_SKIPPED)))
        << testing::PrintToString(message);
#if defined(__i386__)
    void *chainAfter;
    asm volatile("movl %%fs:0, %0" : "=r"(chainAfter));
    EXPECT_EQ(chainAfter, chainBefore);
#endif
  }
  ExpectNormalCallWorks(library);
}

using CodeFunc = void (*)(std::uint32_t);

struct UnwoundCase {
  const char *name;
  void (*raise)(const GuardFaults &);
  const wchar_t *message; // a pattern
};

void PrintTo(const UnwoundCase &c, std::ostream *out) {
  *out << c.name;
}

const UnwoundCase unwoundCases[] = {
    {"TerminationHandler",
     [](const GuardFaults &l) { l.entry<CodeFunc>("RaiseThroughCleanup")(0xE1234567); },
     L"Exception E1234567" FROM_OWN_CODE L" escaped the entry"},
#if defined(__x86_64__)
    // 32-bit MinGW code throws by its own tables, not through the system: a
    // throw that no catch of its own module takes ends the process there, in
    // any host (ThirtyTwoBitTest.cpp).
    {"CppDestructor", [](const GuardFaults &l) { l.entry<VoidFunc>("ThrowThroughDestructor")(); },
     L"A C\\+\\+ exception int \\(GCC, code 20474343\\) "
     L"raised" FROM_OWN_CODE L" escaped the entry"},
#endif
};

class UnwoundTest : public testing::TestWithParam<UnwoundCase> {};

TEST_P(UnwoundTest, TheLibrarysCleanupRunsBeforeTheExceptionIsNamed) {
  const UnwoundCase &c = GetParam();
  const GuardFaults library;
  const auto cleanupsRun = library.entry<IntFunc>("CleanupsRun");
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::int32_t before = cleanupsRun();
    const std::wstring message =
        GuardedFailure(typeid(EExternalException), [&] { c.raise(library); });
    EXPECT_TRUE(std::regex_match(message, std::wregex(c.message)))
        << testing::PrintToString(message);
    EXPECT_EQ(cleanupsRun(), before + 1);
  }
  ExpectNormalCallWorks(library);
}

INSTANTIATE_TEST_SUITE_P(Frames, UnwoundTest, testing::ValuesIn(unwoundCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The clean-up raised an exception of its own while it was unwound, and
// nothing of the library took that one: the frames are abandoned and the
// first exception named.
TEST(UnwoundTest, ACleanupThatRaisesIsAbandonedAndTheMessageSaysSo) {
  const GuardFaults library;
  const auto cleanupsRun = library.entry<IntFunc>("CleanupsRun");
  const auto raiseThroughFailingCleanup = library.entry<CodeFunc>("RaiseThroughFailingCleanup");
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::int32_t before = cleanupsRun();
    const std::wstring message =
        GuardedFailure(typeid(EExternalException), [&] { raiseThroughFailingCleanup(0xE1234567); });
    EXPECT_TRUE(std::regex_match(message, std::wregex(L"Exception E1234567" AT_IN(
                                              L"[^']+") L" escaped the entry" CLEANUP_SKIPPED)))
        << testing::PrintToString(message);
    EXPECT_EQ(cleanupsRun(), before + 1);
  }
  ExpectNormalCallWorks(library);
}

} // namespace
