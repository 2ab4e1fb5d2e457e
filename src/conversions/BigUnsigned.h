#pragma once
// A plain arbitrary-size unsigned integer: just the few operations an exact
// decimal-to-binary conversion needs. Internal to the conversions.
#include <cstdint>
#include <string>
#include <vector>

class BigUnsigned {
public:
  BigUnsigned() = default;
  explicit BigUnsigned(std::uint32_t value);
  static BigUnsigned FromDecimal(const std::string &digits);

  void Multiply(std::uint32_t factor);
  void MultiplyByPowerOfTen(std::uint32_t exponent);
  void ShiftLeft(std::uint32_t bits);
  void ShiftRightOne();
  // *this -= other; other must not exceed *this.
  void Subtract(const BigUnsigned &other);

  std::uint32_t BitLength() const;
  bool IsZero() const { return limbs_.empty(); }
  // -1, 0 or 1 as a is below, equal to or above b.
  friend int Compare(const BigUnsigned &a, const BigUnsigned &b);

private:
  void Add(std::uint32_t value);
  void Trim();
  std::vector<std::uint32_t> limbs_; // least significant first, no leading zero limbs
};
