#pragma once
// Integer to text: plain decimal digits, "-" in front of negative values;
// and to upper-case hexadecimal, as addresses and exception codes are shown.
#include <cstdint>
#include <string>
#include <type_traits>

std::wstring IntToStr(std::int32_t value);
std::wstring IntToStr(std::int64_t value);

// Any other signed integer (long, short, ...), so that no call is ambiguous.
template <class Integer>
requires std::is_integral_v<Integer> && std::is_signed_v<Integer> std::wstring
IntToStr(Integer value) {
  return IntToStr(static_cast<std::int64_t>(value));
}

// Upper-case hexadecimal, padded with zeros to at least digits digits.
std::wstring IntToHex(std::uint64_t value, int digits);

// An address as the program shows pointers: as many digits as a pointer has.
std::wstring HexAddress(const void *address);
