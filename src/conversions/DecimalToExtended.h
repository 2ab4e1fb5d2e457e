#pragma once
// Exact conversion of a decimal number to the 80-bit extended format, rounded
// to nearest with ties to even, with denormals below the normal range.
// Internal to the conversions.
#include <cstdint>
#include <optional>
#include <string>

// digits * 10^exponent (digits: decimal, no leading zeros, not empty), or
// nothing when it rounds beyond the largest finite extended value.
// The caller bounds the size: at most ~12,000 digits, |exponent| below ~20,000.
std::optional<long double> DecimalToExtended(const std::string &digits, std::int32_t exponent,
                                             bool negative);
