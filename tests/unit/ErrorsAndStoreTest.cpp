#include "ExtendedTesting.h"

#include "conversions/Errors.h"
#include "conversions/FloatStore.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

TEST(StoreDouble, OverflowAndSignallingNaNRaiseEverythingElsePasses) {
  EXPECT_THROW(StoreDouble(1e400L), EOverflow);
  EXPECT_THROW(StoreDouble(-LDBL_MAX), EOverflow);
  EXPECT_THROW(StoreDouble(std::numeric_limits<long double>::signaling_NaN()), EInvalidOp);
#if !defined(__i386__)
  // On 32-bit x86 a double passed by value may travel through an x87
  // register, which quiets a signalling NaN; the 32-bit program stores the
  // entries' 80-bit results (the long double case above).
  EXPECT_THROW(StoreDouble(std::numeric_limits<double>::signaling_NaN()), EInvalidOp);
#endif

  EXPECT_EQ(StoreDouble(static_cast<long double>(DBL_MAX) * (1 + 0x1p-60L)),
            DBL_MAX); // rounds down
  EXPECT_EQ(StoreDouble(0x1p-16400L), 0.0);
  EXPECT_EQ(StoreDouble(0x1p-1075L * 3), 0x1p-1073); // a denormal, rounded
  EXPECT_TRUE(std::isinf(StoreDouble(std::numeric_limits<long double>::infinity())));
  EXPECT_TRUE(std::isnan(StoreDouble(std::numeric_limits<long double>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(StoreDouble(std::numeric_limits<double>::quiet_NaN())));
}

// A refused store leaves no overflow flag behind: code that arms the traps
// later must not fault on it.
TEST(StoreDouble, LeavesNoOverflowFlagBehind) {
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_THROW(StoreDouble(1e400L), EOverflow);
  EXPECT_EQ(std::fetestexcept(FE_OVERFLOW), 0);
}

TEST(Errors, MessagesOfTheFloatingPointErrors) {
  EXPECT_EQ(EOverflow().Message(), L"Floating point overflow");
  EXPECT_EQ(EZeroDivide().Message(), L"Floating point division by zero");
  EXPECT_EQ(EInvalidOp().Message(), L"Invalid floating point operation");
  EXPECT_STREQ(EConvertError(L"'x\u00E9' is bad").what(), "'x?' is bad");
}

TEST(Errors, AccessViolationNamesAddressesModuleAndAccess) {
  const int digits = 2 * sizeof(void *);
  auto hex = [&](std::uintptr_t value) {
    std::wstring text;
    for (int i = digits - 1; i >= 0; --i)
      text += L"0123456789ABCDEF"[(value >> (4 * i)) & 0xF];
    return text;
  };
  const auto *code = reinterpret_cast<const void *>(std::uintptr_t{0x1A2B3C});
  const auto *data = reinterpret_cast<const void *>(std::uintptr_t{0xFF});
  const struct {
    EAccessViolation::Access access;
    const wchar_t *word;
  } cases[] = {{EAccessViolation::Access::Read, L"Read"},
               {EAccessViolation::Access::Write, L"Write"},
               {EAccessViolation::Access::Execute, L"Execution"}};
  for (const auto &c : cases)
    EXPECT_EQ(EAccessViolation(code, L"rotor.dll", c.access, data).Message(),
              L"Access violation at address " + hex(0x1A2B3C) + L" in module 'rotor.dll'. " +
                  c.word + L" of address " + hex(0xFF));
}

} // namespace
