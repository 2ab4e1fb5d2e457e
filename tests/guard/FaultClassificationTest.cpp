// Which exception codes and saved floating-point states count as faults of a
// guarded call, and the control values a call runs under. Real 64-bit
// Windows reports SSE traps as "multiple traps/faults" and leaves the kind to
// the saved MXCSR; Wine names the kind in the code. Both forms are here.
#include "guard/call/GuardedCall.h"
#include "guard/faults/FaultKind.h"
#include "guard/floating/FloatingPointHosts.h"
#include "guard/floating/FloatingPointState.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

struct ClassifyCase {
  const char *name;
  DWORD code;
  unsigned raisedTraps;
  FaultKind expected;
};

void PrintTo(const ClassifyCase &c, std::ostream *out) {
  *out << c.name;
}

using TB = unsigned;
constexpr TB I = TrapBit::Invalid, D = TrapBit::Denormal, Z = TrapBit::ZeroDivide,
             O = TrapBit::Overflow, U = TrapBit::Underflow, P = TrapBit::Inexact;

const ClassifyCase classifyCases[] = {
    {"AccessViolation", EXCEPTION_ACCESS_VIOLATION, 0, FaultKind::AccessViolation},
    {"NamedOverflow", EXCEPTION_FLT_OVERFLOW, 0, FaultKind::Overflow},
    {"NamedZeroDivide", EXCEPTION_FLT_DIVIDE_BY_ZERO, 0, FaultKind::ZeroDivide},
    {"NamedInvalid", EXCEPTION_FLT_INVALID_OPERATION, 0, FaultKind::InvalidOp},
    {"X87StackFault", EXCEPTION_FLT_STACK_CHECK, I, FaultKind::InvalidOp},
    // A named code wins over whatever else the saved state shows.
    {"NamedOverflowWithOtherFlags", EXCEPTION_FLT_OVERFLOW, I | Z, FaultKind::Overflow},
    // Traps the call never arms: the foreign code armed them, and its code
    // names them.
    {"NamedUnderflow", EXCEPTION_FLT_UNDERFLOW, U, FaultKind::Other},
    {"NamedInexact", EXCEPTION_FLT_INEXACT_RESULT, P, FaultKind::Other},
    {"NamedDenormal", EXCEPTION_FLT_DENORMAL_OPERAND, D, FaultKind::Other},
    {"MultipleTrapsOverflow", STATUS_FLOAT_MULTIPLE_TRAPS, O | P, FaultKind::Overflow},
    {"MultipleTrapsZeroDivide", STATUS_FLOAT_MULTIPLE_TRAPS, Z, FaultKind::ZeroDivide},
    {"MultipleTrapsInvalid", STATUS_FLOAT_MULTIPLE_TRAPS, I, FaultKind::InvalidOp},
    {"MultipleTrapsInvalidBeforeZeroDivide", STATUS_FLOAT_MULTIPLE_TRAPS, I | Z,
     FaultKind::InvalidOp},
    {"MultipleTrapsZeroDivideBeforeOverflow", STATUS_FLOAT_MULTIPLE_TRAPS, Z | O,
     FaultKind::ZeroDivide},
    {"MultipleTrapsOnlyQuietOnes", STATUS_FLOAT_MULTIPLE_TRAPS, U | P | D, FaultKind::Other},
    {"MultipleTrapsNothingSaved", STATUS_FLOAT_MULTIPLE_TRAPS, 0, FaultKind::InvalidOp},
    {"MultipleFaultsZeroDivide", STATUS_FLOAT_MULTIPLE_FAULTS, Z, FaultKind::ZeroDivide},
    {"MultipleFaultsInvalidWithDenormal", STATUS_FLOAT_MULTIPLE_FAULTS, I | D,
     FaultKind::InvalidOp},
    {"IntegerDivideByZero", EXCEPTION_INT_DIVIDE_BY_ZERO, 0, FaultKind::IntegerDivideByZero},
    {"IntegerOverflow", EXCEPTION_INT_OVERFLOW, 0, FaultKind::IntegerOverflow},
    {"StackOverflow", EXCEPTION_STACK_OVERFLOW, 0, FaultKind::StackOverflow},
    // Exceptions the foreign code left unhandled, each named for its error.
    {"MsvcCppException", 0xE06D7363, 0, FaultKind::MsvcCppException},
    {"GccCppException", 0x20474343, 0, FaultKind::GccCppException},
    {"DelphiException", 0x0EEDFADE, 0, FaultKind::DelphiException},
    {"FreePascalException", 0xE0465043, 0, FaultKind::FreePascalException},
    {"DelayLoadModule", 0xC06D007E, 0, FaultKind::DelayLoadModule},
    {"DelayLoadFunction", 0xC06D007F, 0, FaultKind::DelayLoadFunction},
    {"Breakpoint", EXCEPTION_BREAKPOINT, 0, FaultKind::Breakpoint},
    {"SingleStep", EXCEPTION_SINGLE_STEP, 0, FaultKind::SingleStep},
    {"GuardPage", EXCEPTION_GUARD_PAGE, 0, FaultKind::GuardPage},
    {"InPageError", EXCEPTION_IN_PAGE_ERROR, 0, FaultKind::InPageError},
    {"Misalignment", EXCEPTION_DATATYPE_MISALIGNMENT, 0, FaultKind::DatatypeMisalignment},
    {"ArrayBounds", EXCEPTION_ARRAY_BOUNDS_EXCEEDED, 0, FaultKind::ArrayBoundsExceeded},
    {"IllegalInstruction", EXCEPTION_ILLEGAL_INSTRUCTION, 0, FaultKind::IllegalInstruction},
    {"PrivilegedInstruction", EXCEPTION_PRIV_INSTRUCTION, 0, FaultKind::PrivilegedInstruction},
    {"DebugOutput", 0x40010006, 0, FaultKind::Other},
    {"OwnCode", 0xE0001234, 0, FaultKind::Other},
};

class ClassifyFaultTest : public testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyFaultTest, NamesTheKind) {
  const ClassifyCase &c = GetParam();
  EXPECT_EQ(ClassifyFault(c.code, c.raisedTraps), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Codes, ClassifyFaultTest, testing::ValuesIn(classifyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RaisedTraps, MxcsrCountsFlagsWhoseMaskIsClear) {
  struct MxcsrCase {
    std::uint32_t mxcsr;
    unsigned raised;
  };
  const MxcsrCase cases[] = {
      {0x1F80 | 0x3F, 0},             // everything masked: nothing trapped
      {0x1900 | O | P, O},            // armed: overflow with its inexact
      {0x1900 | Z, Z},                //
      {0x1900 | I | D, I},            //
      {0x1900 | U | P, 0},            // underflow and inexact stay masked
      {(0x1F80 & ~0x400u) | 0x3F, O}, // only the overflow mask clear
      {0x7900 | Z, Z},                // rounding bits do not count
  };
  for (const MxcsrCase &c : cases)
    EXPECT_EQ(MxcsrRaisedTraps(c.mxcsr), c.raised) << std::hex << c.mxcsr;
}

TEST(RaisedTraps, X87CountsFlagsWhoseMaskIsClear) {
  struct X87Case {
    std::uint16_t status, control;
    unsigned raised;
  };
  const X87Case cases[] = {
      {0x003F, 0x037F, 0}, // everything masked
      {0x00A8, 0x0372, O}, // armed: overflow with inexact, summary bit set
      {0x0084, 0x0372, Z}, //
      {0x80C1, 0x0372, I}, // busy, summary and stack-fault bits do not count
      {0x0030, 0x0372, 0}, // underflow and inexact stay masked
      {0x0004, 0x0F72, Z}, // rounding and precision bits do not count
      {0x0000, 0x0340, 0}, // nothing raised
  };
  for (const X87Case &c : cases)
    EXPECT_EQ(X87RaisedTraps(c.status, c.control), c.raised) << std::hex << c.status;
}

TEST(ArmedControl, MxcsrUnmasksExactlyOverflowZeroDivideAndInvalid) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {0x1F80, 0x1900},        // the system's default
      {0x1F80 | 0x3F, 0x1900}, // stale flags are cleared
      {0x7F80, 0x7900},        // rounding toward zero kept
      {0x9FC0, 0x9940},        // flush-to-zero and denormals-are-zero kept
      {0x0000, 0x1900},        // underflow, inexact and denormal masked again
  };
  for (const auto &[caller, armed] : cases)
    EXPECT_EQ(ArmedMxcsr(caller), armed) << std::hex << caller;
}

TEST(ArmedControl, X87UnmasksExactlyOverflowZeroDivideAndInvalid) {
  const std::pair<std::uint16_t, std::uint16_t> cases[] = {
      {0x037F, 0x0372}, // extended precision, everything masked
      {0x027F, 0x0272}, // double precision kept
      {0x0F7F, 0x0F72}, // rounding toward zero kept
      {0x0340, 0x0372}, // underflow, inexact and denormal masked again
  };
  for (const auto &[caller, armed] : cases)
    EXPECT_EQ(ArmedX87Control(caller), armed) << std::hex << caller;
}

// The default host is what the window arms from the program's own control;
// once another is chosen, a guarded call runs under its control, whatever
// its caller's, and its traps decide how results are stored. (The default
// is chosen again at the end: it puts the window's arming back.)
TEST(FloatingPointHosts, AGuardedCallRunsUnderTheChosenHostsControl) {
  const FloatingPointControl program{0x1F80, 0x037F};
  const FloatingPointControl window = ArmedControl(program);
  EXPECT_EQ(window.x87Control, DefaultFloatingPointHost.x87Control);
  EXPECT_EQ(window.mxcsr, DefaultFloatingPointHost.mxcsr);
  for (const FloatingPointHost &host : FloatingPointHosts) {
    SetCallsHost(host);
    const FloatingPointControl calls = ArmedControl(program);
    EXPECT_EQ(calls.x87Control, host.x87Control) << host.name;
    EXPECT_EQ(calls.mxcsr, host.mxcsr) << host.name;
    EXPECT_EQ(CallsTrapsArmed(), TrapsArmed(host)) << host.name;
    FloatingPointControl seen{};
    Guarded([&] { seen = CurrentFloatingPointControl(); });
    EXPECT_TRUE(SameControl(seen, calls))
        << host.name << std::hex << " x87 " << seen.x87Control << " MXCSR " << seen.mxcsr;
  }
  SetCallsHost(DefaultFloatingPointHost);
  EXPECT_TRUE(SameControl(ArmedControl(program), window));
  EXPECT_EQ(X87PrecisionBits(*FindFloatingPointHost("msvc")), 53u);
  EXPECT_FALSE(TrapsArmed(*FindFloatingPointHost("mingw")));
}

} // namespace
