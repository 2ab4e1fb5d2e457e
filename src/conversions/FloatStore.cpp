#include "FloatStore.h"

#include "Errors.h"

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

bool isSignallingNaN(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint64_t exponent = (bits >> 52) & 0x7FF;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const bool quiet = (bits >> 51) & 1;
  return exponent == 0x7FF && fraction != 0 && !quiet;
}

bool isSignallingNaN(long double value) {
#if LDBL_MANT_DIG == 64
  // x87 extended: 64-bit significand with an explicit integer bit, then a
  // 15-bit exponent. Bit 62 is the quiet bit.
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof bytes);
  std::uint64_t significand;
  std::memcpy(&significand, bytes, sizeof significand);
  const unsigned exponent = (bytes[8] | (bytes[9] << 8)) & 0x7FFF;
  const bool quiet = (significand >> 62) & 1;
  const std::uint64_t payload = significand & ((std::uint64_t{1} << 62) - 1);
  return exponent == 0x7FFF && !quiet && payload != 0;
#else
  return isSignallingNaN(static_cast<double>(value));
#endif
}

} // namespace

double StoreDouble(long double value) {
  if (isSignallingNaN(value))
    throw EInvalidOp();
  // volatile: the narrowing must really happen, not stay in an 80-bit register.
  const volatile double stored = static_cast<double>(value);
  if (std::isinf(stored) && !std::isinf(value)) {
    // The processor keeps the overflow flag; left set, it would fire as soon
    // as the traps are armed for some later call.
    std::feclearexcept(FE_OVERFLOW | FE_INEXACT);
    throw EOverflow();
  }
  return stored;
}

double StoreDouble(double value) {
  if (isSignallingNaN(value))
    throw EInvalidOp();
  return value;
}
