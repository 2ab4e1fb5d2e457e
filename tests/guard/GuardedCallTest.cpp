// Faults raised inside a foreign library, called directly under the guard.
#include "GuardTestSupport.h"
#include "guard/faults/FaultKind.h"
#include "guard/faults/GuardErrors.h"

#include <cfloat>
#include <cmath>
#include <regex>
#include <thread>

namespace {

using ReadAtFunc = std::int32_t (*)(const volatile std::int32_t *);
using WriteAtFunc = void (*)(volatile std::int32_t *);
using CallAtFunc = void (*)(const void *);
using UnaryFunc = double (*)(double);
using IntegerDivideFunc = std::int32_t (*)(std::int32_t, std::int32_t);
using RecurseFunc = std::uint32_t (*)(std::uint32_t, std::uint32_t);
using IntFunc = std::int32_t (*)(std::int32_t);
using MxcsrFunc = std::uint32_t (*)();
using X87ControlFunc = std::uint16_t (*)();

// The six sticky exception flags, bits 0 to 5 of MXCSR; the matching masks sit seven bits higher,
// at 0x1F80.
constexpr std::uint32_t mxcsrFlags = 0x3F;

// --- Access violations -----------------------------------------------------

struct AccessCase {
  // Becomes part of the test's name through the suite's name generator, so it must be unique in
  // the table and hold only letters, digits and underscores.
  const char *name;
  void (*fault)(const GuardFaults &);
  const wchar_t *access;
  // A function, not a value, because the address of ReadOnlyWord is known only once the library is
  // loaded.
  const void *(*dataAddress)(const GuardFaults &);
  // Executing a bad address faults at that address, which may lie outside
  // every module; other faults lie in the library's code.
  bool faultsAtDataAddress;
  const wchar_t *module;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const AccessCase &c, std::ostream *out) {
  *out << c.name;
}

const void *nullData(const GuardFaults &) {
  return nullptr;
}
const void *readOnlyWord(const GuardFaults &library) {
  return library.data("ReadOnlyWord");
}
// Windows keeps the lowest 64 KB of a process unmapped, so a jump to 0x1230 faults on the fetch
// itself, and the code address equals the data address.
const void *unmappedCode(const GuardFaults &) {
  return reinterpret_cast<const void *>(std::uintptr_t{0x1230});
}

const AccessCase accessCases[] = {
    {"ReadNull", [](const GuardFaults &library) { library.entry<ReadAtFunc>("ReadAt")(nullptr); },
     L"Read", nullData, false, L"rotor.dll"},
    {"WriteNull",
     [](const GuardFaults &library) { library.entry<WriteAtFunc>("WriteAt")(nullptr); }, L"Write",
     nullData, false, L"rotor.dll"},
    {"WriteReadOnlyData",
     [](const GuardFaults &library) {
       // WriteAt takes a pointer to non-const, so the const is cast away to compile; it is the
       // protection of the page that turns the store into a fault.
       library.entry<WriteAtFunc>("WriteAt")(
           const_cast<std::int32_t *>(static_cast<const std::int32_t *>(readOnlyWord(library))));
     },
     L"Write", readOnlyWord, false, L"rotor.dll"},
    {"ExecuteUnmapped",
     [](const GuardFaults &library) { library.entry<CallAtFunc>("CallAt")(unmappedCode(library)); },
     L"Execution", unmappedCode, true, L""},
    {"ExecuteReadOnlyData",
     [](const GuardFaults &library) { library.entry<CallAtFunc>("CallAt")(readOnlyWord(library)); },
     L"Execution", readOnlyWord, true, L"rotor.dll"},
};

class AccessViolationTest : public testing::TestWithParam<AccessCase> {};

TEST_P(AccessViolationTest, RaisesTheViolationEveryTimeAndTheLibraryGoesOn) {
  const AccessCase &c = GetParam();
  const GuardFaults library;
  const void *data = c.dataAddress(library);
  // Repeated because a guard that caught one fault but was left in a bad state would fail only on
  // the next one.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::wstring message =
        GuardedFailure(typeid(EAccessViolation), [&] { c.fault(library); });
    std::wsmatch found;
    // The address of the faulting instruction is not known beforehand, so it is taken from the
    // message, checked, and then used to build the whole expected text. The assertion must be
    // fatal, since the captured digits are converted next.
    ASSERT_TRUE(std::regex_search(message, found,
                                  std::wregex(L"^Access violation at address ([0-9A-F]+) ")))
        << testing::PrintToString(message);
    const auto code = reinterpret_cast<const void *>(std::stoull(found[1].str(), nullptr, 16));
    if (c.faultsAtDataAddress)
      EXPECT_EQ(code, data);
    else
      EXPECT_TRUE(library.holds(code)) << "code address outside the library";
    // For ReadNull on x64 this ends in "in module 'rotor.dll'. Read of address 0000000000000000".
    EXPECT_EQ(message, L"Access violation at address " + AddressText(code) + L" in module '" +
                           c.module + L"'. " + c.access + L" of address " + AddressText(data));
  }
  ExpectNormalCallWorks(library);
}

INSTANTIATE_TEST_SUITE_P(Faults, AccessViolationTest, testing::ValuesIn(accessCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Floating-point traps --------------------------------------------------

struct TrapCase {
  const char *name;
  double (*compute)(const GuardFaults &);
  // A reference is enough: the object that typeid yields lives until the program ends.
  const std::type_info &error;
  const wchar_t *message;
};

void PrintTo(const TrapCase &c, std::ostream *out) {
  *out << c.name;
}

// A finite nonzero number over zero is a zero divide, but 0/0 and the root of -1 have no defined
// result and count as invalid operations.
const TrapCase trapCases[] = {
    {"DivideByZero",
     [](const GuardFaults &library) { return library.entry<BinaryFunc>("Divide")(1.0, 0.0); },
     typeid(EZeroDivide), L"Floating point division by zero"},
    {"Overflow",
     [](const GuardFaults &library) { return library.entry<BinaryFunc>("Times")(DBL_MAX, 10.0); },
     typeid(EOverflow), L"Floating point overflow"},
    {"ZeroByZero",
     [](const GuardFaults &library) { return library.entry<BinaryFunc>("Divide")(0.0, 0.0); },
     typeid(EInvalidOp), L"Invalid floating point operation"},
    {"SquareRootOfMinusOne",
     [](const GuardFaults &library) { return library.entry<UnaryFunc>("SquareRoot")(-1.0); },
     typeid(EInvalidOp), L"Invalid floating point operation"},
};

class FloatingPointTrapTest : public testing::TestWithParam<TrapCase> {};

TEST_P(FloatingPointTrapTest, RaisesTheErrorEveryTimeAndRestoresTheControl) {
  const TrapCase &c = GetParam();
  const GuardFaults library;
  const std::uint16_t x87Before = ReadX87Control();
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Written anew on each attempt, so that every one starts from the same masks with no flag set.
    WriteMxcsr(defaultMxcsr);
    EXPECT_EQ(GuardedFailure(c.error, [&] { c.compute(library); }), c.message);
    // This checks the flags as well as the masks: a zero-divide flag left behind by the trap would
    // give 0x1F84.
    EXPECT_EQ(ReadMxcsr(), defaultMxcsr);
    EXPECT_EQ(ReadX87Control(), x87Before);
  }
  ExpectNormalCallWorks(library);
}

INSTANTIATE_TEST_SUITE_P(Traps, FloatingPointTrapTest, testing::ValuesIn(trapCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Underflow, inexact results and denormal operands pass with the value the
// masked processor gives.
TEST(QuietFloatingPoint, UnderflowInexactAndDenormalsPassWithTheirValue) {
  const GuardFaults library;
  const auto times = library.entry<BinaryFunc>("Times");
  const auto divide = library.entry<BinaryFunc>("Divide");
  struct Quiet {
    BinaryFunc entry;
    double a, b;
  };
  // The first product, 1e-600, is far below the smallest denormal (about 4.9e-324) and becomes
  // zero, while a third of DBL_MIN still fits as a denormal.
  const Quiet cases[] = {
      {times, 1e-300, 1e-300},    // underflow to zero
      {divide, DBL_MIN, 3.0},     // underflow to a denormal
      {divide, 1.0, 3.0},         // inexact
      {times, DBL_TRUE_MIN, 2.0}, // denormal operand
      {divide, 1.0, HUGE_VAL},    // infinity as an operand is no fault
  };
  for (const Quiet &c : cases) {
    // Volatile keeps the compiler from folding the expression, so the processor itself computes
    // the expected value at run time.
    volatile double a = c.a, b = c.b;
    // The entry pointer selects the operator; a row with any function other than Times is taken
    // for a division.
    const double expected = c.entry == times ? a * b : a / b; // here traps are masked
    // No row expects -1, so a call that stored nothing cannot pass by chance.
    double result = -1;
    EXPECT_NO_THROW(Guarded([&] { result = c.entry(c.a, c.b); })) << c.a << ", " << c.b;
    EXPECT_EQ(result, expected) << c.a << ", " << c.b;
  }
}

// A flag left over from the caller's own arithmetic neither traps nor names
// the trap that really fires.
TEST(QuietFloatingPoint, StaleFlagsOfTheCallerDoNotCount) {
  const GuardFaults library;
  const auto times = library.entry<BinaryFunc>("Times");
  const auto divide = library.entry<BinaryFunc>("Divide");
  WriteMxcsr(defaultMxcsr | mxcsrFlags);
  double product = 0;
  EXPECT_NO_THROW(Guarded([&] { product = times(2.0, 3.0); }));
  EXPECT_EQ(product, 6.0);

  WriteMxcsr(defaultMxcsr | TrapBit::Overflow);
  EXPECT_EQ(GuardedFailure(typeid(EZeroDivide), [&] { divide(1.0, 0.0); }),
            L"Floating point division by zero");
  // Invalid and zero divide are looked for before overflow when the kind is read from the flags,
  // so a stale one that survived arming could rename this overflow.
  WriteMxcsr(defaultMxcsr | TrapBit::ZeroDivide | TrapBit::Invalid);
  EXPECT_EQ(GuardedFailure(typeid(EOverflow), [&] { times(DBL_MAX, 10.0); }),
            L"Floating point overflow");
}

// --- The floating-point control around the call ----------------------------

struct ControlCase {
  const char *name;
  std::uint32_t callerMxcsr;
  // Arming clears the masks of invalid (0x80), zero divide (0x200) and overflow (0x400), 0x680 in
  // all, and drops the flags: 0x1F80 becomes 0x1900. Rounding and flush-to-zero bits stay, so
  // 0xFF80 becomes 0xF900.
  std::uint32_t armedMxcsr;
};

void PrintTo(const ControlCase &c, std::ostream *out) {
  *out << c.name;
}

const ControlCase controlCases[] = {
    {"SystemDefault", 0x1F80, 0x1900},
    {"StaleFlags", 0x1F80 | mxcsrFlags, 0x1900},
    {"RoundTowardZeroFlushToZero", 0xFF80, 0xF900},
};

class FloatingPointControlTest : public testing::TestWithParam<ControlCase> {};

TEST_P(FloatingPointControlTest, ArmedInsideAndTheCallersAfterAReturnOrAFault) {
  const ControlCase &c = GetParam();
  const GuardFaults library;
  const auto mxcsrInside = library.entry<MxcsrFunc>("MxcsrInside");
  const auto x87Inside = library.entry<X87ControlFunc>("X87ControlInside");
  const auto divide = library.entry<BinaryFunc>("Divide");
  const auto readAt = library.entry<ReadAtFunc>("ReadAt");
  // Arming clears mask bits 0, 2 and 3, together 0x0D, which gives the 0x0272 expected inside the
  // call.
  const std::uint16_t callerX87 = 0x027F; // double precision: not the runtime's default
  const std::uint16_t x87Before = ReadX87Control();
  WriteX87Control(callerX87);
  // The caller gets back its masks and modes but not its stale flags: 0x1FBF comes back as 0x1F80.
  const std::uint32_t callerAfter = c.callerMxcsr & ~mxcsrFlags;

  WriteMxcsr(c.callerMxcsr);
  std::uint32_t inside = 0;
  std::uint16_t x87 = 0;
  Guarded([&] {
    inside = mxcsrInside();
    x87 = x87Inside();
  });
  // Kept in locals and compared only after the test's own control is back, so that the comparisons
  // do not run under the row's rounding mode.
  const std::uint32_t afterReturn = ReadMxcsr();
  const std::uint16_t x87AfterReturn = ReadX87Control();

  // Set again before each of the three calls, because the call before has already cleared the
  // stale flags that the row is meant to bring in.
  WriteMxcsr(c.callerMxcsr);
  GuardedFailure(typeid(EZeroDivide), [&] { divide(1.0, 0.0); });
  const std::uint32_t afterTrap = ReadMxcsr();
  const std::uint16_t x87AfterTrap = ReadX87Control();

  WriteMxcsr(c.callerMxcsr);
  GuardedFailure(typeid(EAccessViolation), [&] { readAt(nullptr); });
  const std::uint32_t afterViolation = ReadMxcsr();
  const std::uint16_t x87AfterViolation = ReadX87Control();

  // Both units are put back before the test ends; later tests on this thread would otherwise
  // inherit the row's modes and take the changed x87 word for their starting value.
  WriteMxcsr(defaultMxcsr);
  WriteX87Control(x87Before);
  EXPECT_EQ(inside, c.armedMxcsr);
  // The x87 carries the same traps as MXCSR, on x64 too: a run-time may
  // read the masks from one unit and write them to both.
  EXPECT_EQ(x87, 0x0272);
  EXPECT_EQ(afterReturn, callerAfter);
  EXPECT_EQ(afterTrap, callerAfter);
  EXPECT_EQ(afterViolation, callerAfter);
  EXPECT_EQ(x87AfterReturn, callerX87);
  EXPECT_EQ(x87AfterTrap, callerX87);
  EXPECT_EQ(x87AfterViolation, callerX87);
}

INSTANTIATE_TEST_SUITE_P(CallerStates, FloatingPointControlTest, testing::ValuesIn(controlCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A guarded call inside another: the inner fault is the inner call's, and
// the outer call is still armed and guarded afterwards.
TEST(NestedGuardedCalls, InnerFaultLeavesTheOuterCallArmedAndGuarded) {
  const GuardFaults library;
  const auto readAt = library.entry<ReadAtFunc>("ReadAt");
  const auto mxcsrInside = library.entry<MxcsrFunc>("MxcsrInside");
  const auto divide = library.entry<BinaryFunc>("Divide");
  WriteMxcsr(defaultMxcsr);
  // Declared outside the outer body, which is left by a trap and so could not return these values.
  std::wstring inner;
  std::uint32_t outerAfterInner = 0;
  EXPECT_EQ(GuardedFailure(typeid(EZeroDivide),
                           [&] {
                             // The inner error is caught within the outer body, so control goes on
                             // to the next statement there, still inside the outer guarded call.
                             inner =
                                 GuardedFailure(typeid(EAccessViolation), [&] { readAt(nullptr); });
                             // The inner call must restore what it found, the outer call's 0x1900,
                             // and not the program's 0x1F80; with the default back, the division
                             // below would quietly give infinity.
                             outerAfterInner = mxcsrInside();
                             divide(1.0, 0.0);
                           }),
            L"Floating point division by zero");
  EXPECT_NE(inner.find(L"Read of address"), std::wstring::npos);
  EXPECT_EQ(outerAfterInner, 0x1900u);
  EXPECT_EQ(ReadMxcsr(), defaultMxcsr);
}

// --- Integer faults and the stack -------------------------------------------

TEST(IntegerFaults, DivisionByZeroRaisesItsOwnErrorEveryTime) {
  const GuardFaults library;
  const auto integerDivide = library.entry<IntegerDivideFunc>("IntegerDivide");
  // The integer fault has its own type, EDivByZero, apart from the EZeroDivide of a floating-point
  // division.
  for (int attempt = 0; attempt < 3; ++attempt)
    EXPECT_EQ(GuardedFailure(typeid(EDivByZero), [&] { integerDivide(1, 0); }),
              L"Division by zero");
  std::int32_t quotient = 0;
  Guarded([&] { quotient = integerDivide(-7, 2); });
  // Integer division truncates toward zero: -3.5 becomes -3, not -4.
  EXPECT_EQ(quotient, -3);
}

TEST(StackOverflow, RaisesAnErrorEveryTimeAndTheStackRecovers) {
  const GuardFaults library;
  const auto recurse = library.entry<RecurseFunc>("Recurse");
  // Windows detects an overflow by a guard page that the first overflow uses up. Unless it is set
  // again, the next overflow ends the process instead of raising an error, so one attempt would
  // prove little.
  for (int attempt = 0; attempt < 3; ++attempt)
    EXPECT_EQ(GuardedFailure(typeid(EStackOverflow), [&] { recurse(0, UINT32_MAX); }),
              L"Stack overflow");
  std::uint32_t sum = 0;
  // A bounded recursion on the recovered stack must still give the sum of 1 to 100, which is 5050.
  Guarded([&] { sum = recurse(0, 100); });
  EXPECT_EQ(sum, 100u * 101u / 2u);
  ExpectNormalCallWorks(library);
}

// --- What the guard leaves alone --------------------------------------------

TEST(LeftAlone, CppExceptionsInsideTheLibraryAndOutsideTheGuard) {
  const GuardFaults library;
  const auto catchOwn = library.entry<IntFunc>("CatchOwnException");
  std::int32_t caught = 0;
  // The result 42 can arrive only if the library's own catch ran, so the guard must not take the
  // exception first.
  Guarded([&] { caught = catchOwn(41); });
  EXPECT_EQ(caught, 42);
  // A real fault comes first, so that the ordinary throw after it shows that C++ handling still
  // works once the guard has dealt with one.
  GuardedFailure(typeid(EAccessViolation), [&] { library.entry<ReadAtFunc>("ReadAt")(nullptr); });
  EXPECT_THROW(throw std::runtime_error("own"), std::runtime_error);
}

// A process that ends by an unhandled exception has the exception's code as its exit code.
const DWORD accessViolationExit = EXCEPTION_ACCESS_VIOLATION;

// The code 0xC0000005 is negative as an int, so the status is converted to DWORD before the
// comparison.
bool endedByAccessViolation(int status) {
  return static_cast<DWORD>(status) == accessViolationExit;
}

TEST(LeftAloneDeathTest, FaultOutsideAGuardedCallEndsTheProcess) {
  // In this style the child process runs the test program afresh up to the statement, instead of
  // continuing from the parent's state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A guarded call that succeeds comes first, so the guard has already been entered and left when
  // the fault happens; it must not catch anything after that.
  EXPECT_EXIT(
      {
        const GuardFaults library;
        const auto readAt = library.entry<ReadAtFunc>("ReadAt");
        Guarded([&] { readAt(library.entry<const std::int32_t *>("ReadOnlyWord")); });
        readAt(nullptr);
      },
      endedByAccessViolation, "");
}

TEST(LeftAloneDeathTest, FaultOnAnotherThreadDuringAGuardedCallEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The faulting thread runs while the calling thread waits in join inside its guarded call. The
  // guard covers only the thread that entered it, so the fault stays unhandled and ends the
  // process.
  EXPECT_EXIT(
      {
        const GuardFaults library;
        const auto readAt = library.entry<ReadAtFunc>("ReadAt");
        Guarded([&] { std::thread([&] { readAt(nullptr); }).join(); });
      },
      endedByAccessViolation, "");
}

} // namespace
