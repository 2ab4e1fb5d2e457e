// What only the 32-bit build can get wrong: entries answering in the 80-bit
// x87 format, and the thread's frame-handler chain on the stack, which an
// entry may extend before it faults.
#include "GuardTestSupport.h"
#include "RotorFixture.h"
#include "TessarinLibrary.h"
#include "guard/faults/GuardErrors.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>

namespace {

using FaultFunc = void (*)();

void *frameHandlerChain() {
  void *head;
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

// fixtures/guard_x87: "Add" answers an 80-bit value chosen by its first argument.
TEST(EightyBitResults, BeyondTheDoubleRangeOrSignallingAreErrorsEveryTime) {
  ScopedRotorFixture fixture(L"guard_x87");
  for (int attempt = 0; attempt < 3; ++attempt) {
    try {
      AddDouble(1, 0); // 2^2000
      ADD_FAILURE() << "raised nothing";
    } catch (const EOverflow &error) {
      EXPECT_EQ(error.Message(), L"Floating point overflow");
    }
    try {
      AddDouble(2, 0); // signalling NaN
      ADD_FAILURE() << "raised nothing";
    } catch (const EInvalidOp &error) {
      EXPECT_EQ(error.Message(), L"Invalid floating point operation");
    }
  }
  EXPECT_EQ(AddDouble(2.5, 3.0), 5.5);
}

TEST(EightyBitResults, DenormalAndInexactResultsPassWithTheNearestDouble) {
  ScopedRotorFixture fixture(L"guard_x87");
  const std::uint16_t x87Before = ReadX87Control();
  EXPECT_EQ(AddDouble(3, 0), std::ldexp(1.0, -1070)); // a denormal double, exactly
  EXPECT_EQ(std::fpclassify(AddDouble(3, 0)), FP_SUBNORMAL);
  EXPECT_EQ(AddDouble(4, 0), 1.0 / 3.0); // one third rounded to a double
  EXPECT_EQ(ReadX87Control(), x87Before);
  EXPECT_EQ(AddDouble(2.5, 3.0), 5.5);
}

// The entry's handler record lies in its own, abandoned frame after the
// fault: left at the head of the chain, the next exception dispatched on
// this thread would walk into dead stack.
TEST(FrameHandlerChain, IsTheCallersAgainAfterAFaultUnderTheEntrysOwnHandler) {
  ScopedRotorFixture fixture(L"guard_x87");
  HMODULE library = LoadLibraryW(L"rotor.dll");
  ASSERT_NE(library, nullptr);
  const auto fault = reinterpret_cast<FaultFunc>(
      reinterpret_cast<void *>(GetProcAddress(library, "FaultUnderOwnHandler")));
  ASSERT_NE(fault, nullptr);
  void *const before = frameHandlerChain();
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::wstring message = GuardedFailure(typeid(EAccessViolation), [&] { fault(); });
    EXPECT_NE(message.find(L"in module 'rotor.dll'. Read of address 00000000"), std::wstring::npos)
        << testing::PrintToString(message);
    EXPECT_EQ(frameHandlerChain(), before);
  }
  // Later faults are still the guard's, and C++ exceptions still unwind.
  volatile double zero = 0;
  EXPECT_EQ(GuardedFailure(typeid(EZeroDivide), [&] { zero = 1.0 / zero; }),
            L"Floating point division by zero");
  EXPECT_THROW(throw std::runtime_error("after"), std::runtime_error);
  FreeLibrary(library);
}

// 32-bit MinGW code throws by its own unwind tables, never through the
// system's dispatch: when no catch of the library's own module takes the
// throw, its run-time ends the process (std::terminate) before any handler
// of the host is asked, in a plain host as here.
TEST(MinGWThrowDeathTest, ThatNoCatchOfTheLibraryTakesEndsTheProcessAsInAnyHost) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const GuardFaults library;
        const auto throwThroughDestructor = library.entry<FaultFunc>("ThrowThroughDestructor");
        Guarded([&] { throwThroughDestructor(); });
      },
      [](int status) { return status != 0; }, "");
}

} // namespace
