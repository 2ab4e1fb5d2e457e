#include "StrToFloat.h"

#include "DecimalToExtended.h"
#include "Errors.h"
#include "FloatStore.h"

#include <cstdint>
#include <optional>
#include <string>

namespace {

// Digits kept for the parse. Every rounding boundary of the 80-bit format (a
// midpoint between neighbours, down to the smallest denormal) has fewer than
// 11,520 significant decimal digits, so a longer text can be cut here with a
// final "1" standing in for any non-zero digits cut: it rounds the same way.
constexpr std::size_t KeptDigits = 12000;

// Exponents are clamped here: far beyond any value an extended can hold or
// distinguish from zero, far below where int64 arithmetic could overflow.
constexpr std::int64_t ExponentLimit = 1'000'000'000'000;

// |value| < 10^MinDecimalPlace rounds to zero; >= 10^MaxDecimalPlace is beyond range.
constexpr std::int64_t MinDecimalPlace = -4952;
constexpr std::int64_t MaxDecimalPlace = 4933;

// A number in the grammar: value = sign * digits * 10^exponent.
struct DecimalText {
  bool negative = false;
  std::string digits; // significant digits only: no leading zeros; empty for zero
  std::int64_t exponent = 0;
};

bool isDigit(wchar_t c) {
  return c >= L'0' && c <= L'9';
}

class Scanner {
public:
  Scanner(const std::wstring &text, wchar_t separator) : text_(text), separator_(separator) {}

  // The number the text holds, or false when the grammar rejects it.
  bool scan(DecimalText &number) {
    skipBlanks();
    number.negative = accept(L'-');
    if (!number.negative)
      accept(L'+');
    if (!scanSignificand(number))
      return false;
    if (accept(L'e') || accept(L'E'))
      number.exponent += scanExponent();
    skipBlanks();
    return pos_ == text_.size();
  }

private:
  wchar_t peek() const { return pos_ < text_.size() ? text_[pos_] : L'\0'; }
  bool atEnd() const { return pos_ >= text_.size(); }

  bool accept(wchar_t c) {
    if (atEnd() || text_[pos_] != c)
      return false;
    ++pos_;
    return true;
  }

  void skipBlanks() {
    while (accept(L' ')) {
    }
  }

  bool scanSignificand(DecimalText &number) {
    bool separatorSeen = false;
    bool digitSeen = false;
    bool cutNonZero = false;
    for (; !atEnd(); ++pos_) {
      const wchar_t c = text_[pos_];
      if (c == separator_ && !separatorSeen) {
        separatorSeen = true;
      } else if (isDigit(c)) {
        digitSeen = true;
        addDigit(number, static_cast<char>(c), separatorSeen, cutNonZero);
      } else {
        break;
      }
    }
    if (cutNonZero) {
      number.digits.push_back('1');
      number.exponent -= 1;
    }
    return digitSeen || separatorSeen;
  }

  static void addDigit(DecimalText &number, char digit, bool fractional, bool &cutNonZero) {
    if (fractional)
      number.exponent -= 1;
    if (number.digits.empty() && digit == '0')
      return;
    if (number.digits.size() < KeptDigits) {
      number.digits.push_back(digit);
    } else {
      number.exponent += 1;
      cutNonZero = cutNonZero || digit != '0';
    }
  }

  std::int64_t scanExponent() {
    const bool negative = accept(L'-');
    if (!negative)
      accept(L'+');
    std::int64_t value = 0;
    for (; !atEnd() && isDigit(peek()); ++pos_)
      if (value < ExponentLimit)
        value = value * 10 + (peek() - L'0');
    return negative ? -value : value;
  }

  const std::wstring &text_;
  wchar_t separator_;
  std::size_t pos_ = 0;
};

[[noreturn]] void raiseNotAFloat(const std::wstring &text) {
  throw EConvertError(L"'" + text + L"' is not a valid floating point value");
}

} // namespace

long double StrToFloat(const std::wstring &text, const TFormatSettings &settings) {
  DecimalText number;
  if (!Scanner(text, settings.DecimalSeparator).scan(number))
    raiseNotAFloat(text);
  const long double zero = number.negative ? -0.0L : 0.0L;
  if (number.digits.empty())
    return zero;
  // The place of the leading digit settles far-out values without the exact conversion.
  const std::int64_t place = number.exponent + static_cast<std::int64_t>(number.digits.size()) - 1;
  if (place >= MaxDecimalPlace)
    raiseNotAFloat(text);
  if (place < MinDecimalPlace)
    return zero;
  const std::optional<long double> value =
      DecimalToExtended(number.digits, static_cast<std::int32_t>(number.exponent), number.negative);
  if (!value)
    raiseNotAFloat(text);
  return *value;
}

double StrToDouble(const std::wstring &text, const TFormatSettings &settings) {
  return StoreDouble(StrToFloat(text, settings));
}
