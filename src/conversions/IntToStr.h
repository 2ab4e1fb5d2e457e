#pragma once
// Integer to text: plain decimal digits, "-" in front of negative values.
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
