// The number boxes' text rules: display patterns, typed entries, rounding.
#include "indicators/NumberEntry.h"
#include "indicators/NumberPattern.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

using indicators::NumberPattern;

// Serves the failure messages alone. Each wide character is cut down to a char, which suits the
// plain ASCII texts used here.
std::string Narrow(const std::wstring &text) {
  return std::string(text.begin(), text.end());
}

struct FormatCase {
  const wchar_t *pattern;
  double value;
  const wchar_t *shown;
};

TEST(NumberPatternTest, FormatsThroughThePattern) {
  const double inf = std::numeric_limits<double>::infinity();
  // In a pattern 0 forces a digit and # shows one just when it is needed: 7 through 000 gives 007,
  // and 0 through #.## gives an empty text. Integer digits beyond the pattern are kept, as with
  // 1234 through 000. Rounding can carry: 9.96 becomes 10.0, whose last zero #0.# drops, leaving
  // 10. A minus sign goes when the rounded result is zero, and halves are judged by the decimal as
  // written, so 1.005 gives 1.01.
  const FormatCase cases[] = {
      {L"#0.#", 11, L"11"},
      {L"#0.#", 13, L"13"},
      {L"#0.#", 11.25, L"11.3"}, // half away from zero
      {L"#0.#", -11.25, L"-11.3"},
      {L"#0.#", 11.24, L"11.2"},
      {L"#0.#", 11.5, L"11.5"},
      {L"#0.#", 0.15, L"0.2"}, // as written, not as stored (0.1499999...)
      {L"#0.#", 9.96, L"10"},
      {L"#0.#", 99.95, L"100"},
      {L"#0.#", 0.05, L"0.1"},
      {L"#0.#", -0.04, L"0"}, // no "-0"
      {L"#0.#", -0.0, L"0"},
      {L"#0.#", 0, L"0"},
      {L"#0.#", 0.5, L"0.5"},
      {L"#0.#", 1e20, L"100000000000000000000"},
      {L"#0.#", 1e-20, L"0"},
      {L"#0.#", 2147483648.5, L"2147483648.5"},
      {L"#0.#", inf, L"INF"},
      {L"#0.#", -inf, L"-INF"},
      {L"#0.#", std::nan(""), L"NAN"},
      {L"0.00", 1.5, L"1.50"},
      {L"0.00", 0, L"0.00"},
      {L"0.00", 1.005, L"1.01"},
      {L"0.0#", 1, L"1.0"},
      {L"0.0#", 1.234, L"1.23"},
      {L"0.0#", 1.235, L"1.24"},
      {L"#.##", 0.5, L".5"},
      {L"#.##", 0, L""},
      {L"000", 7, L"007"},
      {L"000", 7.5, L"008"},
      {L"000", 1234, L"1234"},
      {L"#", 2.5, L"3"},
      {L"#", -2.5, L"-3"},
      {L"0", 0.4, L"0"},
      {L"#0.", 3.7, L"4"},
  };
  for (const FormatCase &c : cases)
    EXPECT_EQ(NumberPattern(c.pattern).Format(c.value, L'.'), c.shown)
        << Narrow(c.pattern) << " with " << c.value;
}

// The pattern itself is written with a point whatever the separator; the character given to Format
// replaces it in the result.
TEST(NumberPatternTest, UsesTheGivenDecimalSeparator) {
  EXPECT_EQ(NumberPattern(L"#0.#").Format(11.25, L','), L"11,3");
  EXPECT_EQ(NumberPattern(L"0.00").Format(-0.5, L','), L"-0,50");
}

// The constructor refuses them, so a bad pattern is found before a number is formatted. Among them
// are the empty pattern, a second point, grouping and a leading space.
TEST(NumberPatternTest, RefusesOtherPatterns) {
  for (const wchar_t *pattern : {L"", L"#,##0", L"0.0.0", L"abc", L"0.0%", L" #0"})
    EXPECT_THROW(NumberPattern{pattern}, std::invalid_argument) << Narrow(pattern);
}

struct EntryCase {
  const wchar_t *text;
  wchar_t separator;
  // Empty when the text must be refused, which keeps a refusal apart from a valid entry of 0.
  std::optional<double> value;
};

TEST(NumberEntryTest, ParsesSignDigitsAndOneSeparator) {
  // The largest double is about 1.8e308, a number of 309 digits, so 400 nines overflow and must be
  // refused rather than become infinity. The string has to outlive the table, which keeps a bare
  // pointer to its characters.
  const std::wstring manyDigits(400, L'9');
  const EntryCase cases[] = {
      {L"12", L'.', 12},
      {L"-3.5", L'.', -3.5},
      {L"+7", L'.', 7},
      {L"  42 ", L'.', 42},
      {L".5", L'.', 0.5},
      {L"5.", L'.', 5},
      {L"-0", L'.', -0.0},
      {L"1,5", L',', 1.5},
      {L"", L'.', std::nullopt},
      {L"   ", L'.', std::nullopt},
      {L"-", L'.', std::nullopt},
      {L".", L'.', std::nullopt},
      {L"+.", L'.', std::nullopt},
      {L"1e3", L'.', std::nullopt},
      {L"1,5", L'.', std::nullopt},
      {L"1.5", L',', std::nullopt},
      {L"1.2.3", L'.', std::nullopt},
      {L"--1", L'.', std::nullopt},
      {L"+-1", L'.', std::nullopt},
      {L"1-", L'.', std::nullopt},
      {L"1 000", L'.', std::nullopt},
      {L"0x10", L'.', std::nullopt},
      {L"INF", L'.', std::nullopt},
      {L"\t1", L'.', std::nullopt},
      {manyDigits.c_str(), L'.', std::nullopt}, // beyond the range of a double
  };
  for (const EntryCase &c : cases)
    EXPECT_EQ(indicators::ParseEntry(c.text, c.separator), c.value)
        << '"' << Narrow(c.text) << "\" with '" << static_cast<char>(c.separator) << "'";
}

// The rule differs from ParseEntry in both directions. A lone sign or point may stand while typing
// although it is no number yet, and a leading space is refused here although ParseEntry accepts
// one.
TEST(NumberEntryTest, PrefixesThatTypingMayPassThrough) {
  for (const wchar_t *text : {L"", L"-", L"+", L".", L"-.", L"3.", L"-12.50"})
    EXPECT_TRUE(indicators::IsEntryPrefix(text, L'.')) << Narrow(text);
  for (const wchar_t *text : {L"3..", L"a", L"1-", L" 1", L"1e", L"--", L"1,2"})
    EXPECT_FALSE(indicators::IsEntryPrefix(text, L'.')) << Narrow(text);
  EXPECT_TRUE(indicators::IsEntryPrefix(L"1,2", L','));
}

// Results outside the range of int are clamped, as converting such a double directly is undefined
// in C++: 1e300 gives INT_MAX and NaN gives 0. The values just below and above 2.5 go to 2 and 3,
// so the even rule applies to exact ties alone. At the upper end 2147483646.5 still goes to its
// even neighbour, 2147483646.
TEST(RoundHalfEvenTest, TiesGoToTheEvenNeighbour) {
  const std::pair<double, int> cases[] = {
      {11.5, 12},
      {12.5, 12},
      {-0.5, 0},
      {0.5, 0},
      {1.5, 2},
      {-1.5, -2},
      {-2.5, -2},
      {2.4999999999999996, 2},
      {2.5000000000000004, 3},
      {-11.7, -12},
      {13, 13},
      {2147483646.5, 2147483646},
      {2147483647.0, INT_MAX},
      {1e300, INT_MAX},
      {std::numeric_limits<double>::infinity(), INT_MAX},
      {-2147483648.4, INT_MIN},
      {-1e300, INT_MIN},
      {std::nan(""), 0},
  };
  for (const auto &[value, rounded] : cases)
    EXPECT_EQ(indicators::RoundHalfEven(value), rounded) << value;
}

} // namespace
