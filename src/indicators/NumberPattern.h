#pragma once
// The display pattern of the number boxes: '#' and '0' digit places with at
// most one '.', as in "#0.#". Before the point, each '0' from the first one on
// is an integer digit always shown; after it, places up to the last '0' are
// decimals always shown and '#' places are shown only when not zero. The
// point in the pattern stands for the user's decimal separator.
#include <string>
#include <string_view>

namespace indicators {

class NumberPattern {
public:
  // Throws std::invalid_argument for an empty pattern or any other character.
  explicit NumberPattern(std::wstring_view pattern);

  // Rounds half away from zero at the last decimal place, taking the value as
  // its shortest decimal form (so 0.15 shows "0.2" with one decimal). A result
  // that rounds to zero has no minus sign. Infinities show "INF" or "-INF",
  // not-a-number "NAN".
  std::wstring Format(double value, wchar_t decimalSeparator) const;

  int MinIntegerDigits() const { return minIntegerDigits_; }
  int MinDecimals() const { return minDecimals_; }
  int MaxDecimals() const { return maxDecimals_; }

private:
  int minIntegerDigits_ = 0;
  int minDecimals_ = 0;
  int maxDecimals_ = 0;
};

} // namespace indicators
