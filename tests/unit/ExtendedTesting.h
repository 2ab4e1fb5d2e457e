#pragma once
// Helpers for exact checks of 80-bit values and for building very long
// decimal texts.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// "sign significand(hex) exponent": equal exactly when the values are equal
// bit for bit, and readable in a failure message.
inline std::string ExtendedBits(long double value) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &value, sizeof value);
  std::uint64_t significand;
  std::memcpy(&significand, bytes, sizeof significand);
  const unsigned signAndExponent = bytes[8] | (bytes[9] << 8);
  std::ostringstream text;
  text << ((signAndExponent & 0x8000) ? "-" : "+") << std::hex << significand << " e" << std::dec
       << (signAndExponent & 0x7FFF);
  return text.str();
}

// The decimal digits of start * base^count (start: a decimal integer).
inline std::string DecimalDigitsOf(const std::string &start, unsigned base, int count) {
  constexpr std::uint64_t limbBase = 1'000'000'000;
  std::vector<std::uint64_t> limbs{0}; // least significant first
  auto multiplyAdd = [&](std::uint64_t factor, std::uint64_t addend) {
    std::uint64_t carry = addend;
    for (auto &limb : limbs) {
      const std::uint64_t value = limb * factor + carry;
      limb = value % limbBase;
      carry = value / limbBase;
    }
    for (; carry != 0; carry /= limbBase)
      limbs.push_back(carry % limbBase);
  };
  for (char digit : start)
    multiplyAdd(10, static_cast<std::uint64_t>(digit - '0'));
  for (int i = 0; i < count; ++i)
    multiplyAdd(base, 0);
  std::string digits = std::to_string(limbs.back());
  for (auto limb = limbs.rbegin() + 1; limb != limbs.rend(); ++limb) {
    const std::string part = std::to_string(*limb);
    digits += std::string(9 - part.size(), '0') + part;
  }
  return digits;
}

inline std::wstring Widen(const std::string &ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}
