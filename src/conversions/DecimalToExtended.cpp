#include "DecimalToExtended.h"

#include "BigUnsigned.h"

#include <cfloat>
#include <cstring>

static_assert(LDBL_MANT_DIG == 64 && sizeof(long double) >= 10,
              "long double must be the x87 80-bit extended format");

namespace {

// value = significand * 2^exponent with a 64-bit significand whose top bit is
// set for normal numbers.
constexpr int SignificandBits = 64;
constexpr int MinExponent = -16445; // the smallest denormal is 2^-16445
constexpr int MaxExponent = 16383 - (SignificandBits - 1);
constexpr int ExponentBias = 16383;

long double assemble(std::uint64_t significand, int exponent, bool negative) {
  // Denormals keep the smallest exponent with the top bit clear; the format
  // stores their biased exponent as 0.
  const bool normal = (significand >> 63) != 0;
  const unsigned biased = normal ? static_cast<unsigned>(exponent + 63 + ExponentBias) : 0;
  const unsigned signAndExponent = biased | (negative ? 0x8000u : 0u);
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &significand, 8);
  bytes[8] = static_cast<unsigned char>(signAndExponent & 0xFF);
  bytes[9] = static_cast<unsigned char>(signAndExponent >> 8);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// numerator / denominator for a quotient known to be below 2^64; numerator
// keeps the remainder. Bits are taken one by one: the quotient is short.
std::uint64_t divide(BigUnsigned &numerator, BigUnsigned denominator) {
  denominator.ShiftLeft(SignificandBits - 1);
  std::uint64_t quotient = 0;
  for (int bit = SignificandBits - 1; bit >= 0; --bit) {
    if (Compare(numerator, denominator) >= 0) {
      numerator.Subtract(denominator);
      quotient |= std::uint64_t{1} << bit;
    }
    denominator.ShiftRightOne();
  }
  return quotient;
}

} // namespace

std::optional<long double> DecimalToExtended(const std::string &digits, std::int32_t exponent,
                                             bool negative) {
  // value = numerator / denominator, exactly.
  BigUnsigned numerator = BigUnsigned::FromDecimal(digits);
  BigUnsigned denominator(1);
  if (exponent >= 0)
    numerator.MultiplyByPowerOfTen(static_cast<std::uint32_t>(exponent));
  else
    denominator.MultiplyByPowerOfTen(static_cast<std::uint32_t>(-exponent));

  // A binary exponent that leaves a 64-bit quotient (fewer bits for denormals).
  int binaryExponent = static_cast<int>(numerator.BitLength()) -
                       static_cast<int>(denominator.BitLength()) - SignificandBits;
  if (binaryExponent < MinExponent)
    binaryExponent = MinExponent;
  if (binaryExponent >= 0)
    denominator.ShiftLeft(static_cast<std::uint32_t>(binaryExponent));
  else
    numerator.ShiftLeft(static_cast<std::uint32_t>(-binaryExponent));
  BigUnsigned limit = denominator;
  limit.ShiftLeft(SignificandBits);
  if (Compare(numerator, limit) >= 0) { // the estimate was one bit short
    denominator.ShiftLeft(1);
    ++binaryExponent;
  }

  std::uint64_t significand = divide(numerator, denominator);
  BigUnsigned &remainder = numerator;
  remainder.ShiftLeft(1);
  const int half = Compare(remainder, denominator);
  if (half > 0 || (half == 0 && (significand & 1) != 0)) {
    ++significand;
    if (significand == 0) { // carried out of 64 bits
      significand = std::uint64_t{1} << 63;
      ++binaryExponent;
    }
  }
  if (significand == 0)
    return negative ? -0.0L : 0.0L;
  if (binaryExponent > MaxExponent)
    return std::nullopt;
  return assemble(significand, binaryExponent, negative);
}
