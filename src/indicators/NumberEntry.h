#pragma once
// What a user may type into a number box: an optional "+" or "-", decimal
// digits and at most one decimal separator (the user's), with at least one
// digit. No exponent, no digit grouping. Blanks around the number are
// tolerated when the entry is committed (pasted text) but cannot be typed.
#include <optional>
#include <string_view>

namespace indicators {

// The number an entry stands for, or nothing when it is not an accepted
// entry or lies beyond the range of a double.
std::optional<double> ParseEntry(std::wstring_view text, wchar_t decimalSeparator);

// Whether text can still grow into an accepted entry ("", "-", "3." do); a
// keystroke that would make the text fail this is refused.
bool IsEntryPrefix(std::wstring_view text, wchar_t decimalSeparator);

// Rounds to the nearest integer, ties to even; saturates at the ends of the
// int range, and not-a-number gives 0.
int RoundHalfEven(double value);

} // namespace indicators
