#pragma once
// The exact decimal value of a double. A finite double is an integer times a
// power of two, so its decimal expansion ends: at most 767 significant digits.
#include <string>

struct ExactDecimal {
  std::string digits; // no leading or trailing zeros; "" for zero
  int exponent = 0;   // value = digits * 10^exponent
};

// |value|, exactly; value must be finite.
ExactDecimal ExactDecimalOf(double value);
