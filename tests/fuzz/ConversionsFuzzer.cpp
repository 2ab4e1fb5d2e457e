// Checks StrToFloat and FloatToStr against oracles built on other foundations:
// POSIX regular expressions for the grammar and MPFR for the values.
//
// Input: one mode byte, then the text (one character per byte; bytes from 0x80
// stand for characters the grammar must refuse) or, in double mode, 8 bytes
// of a double.
//   mode & 1: double mode (FloatToStr on the bytes as a double)
//   mode & 2: "," is the separator, else "."
//   mode & 4: the next 3 bytes insert a run of up to 16383 zeros (count, place)
//             so that very long digit strings come up cheaply.
//   mode & 8: (text mode) the next 11 bytes make a text at, just above or just
//             below a halfway point between two neighbouring extended values,
//             which random texts practically never hit.
#include "conversions/Errors.h"
#include "conversions/FloatStore.h"
#include "conversions/FloatToStr.h"
#include "conversions/StrToFloat.h"

#include <mpfr.h>
#include <regex.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void fail(const char *what, const std::string &detail) {
  std::fprintf(stderr, "MISMATCH: %s\n%s\n", what, detail.c_str());
  std::abort();
}

std::string narrow(const std::wstring &text) {
  std::string out;
  for (wchar_t c : text)
    out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  return out;
}

// ---- the grammar, as a regular expression ----------------------------------

class GrammarOracle {
public:
  GrammarOracle() {
    compile(point_, "\\.");
    compile(comma_, ",");
  }
  // Groups: 1 sign, 3 integer digits, 5 fraction digits after integer digits,
  // 6 fraction digits after a leading separator, 8 exponent sign and digits.
  bool match(const std::string &text, bool comma, regmatch_t (&groups)[9]) const {
    return regexec(comma ? &comma_ : &point_, text.c_str(), 9, groups, 0) == 0;
  }

private:
  static void compile(regex_t &re, const std::string &separator) {
    const std::string pattern = "^ *([+-]?)(([0-9]+)(" + separator + "([0-9]*))?|" + separator +
                                "([0-9]*))([eE]([+-]?[0-9]*))? *$";
    if (regcomp(&re, pattern.c_str(), REG_EXTENDED) != 0)
      std::abort();
  }
  regex_t point_;
  regex_t comma_;
};

// The characters the high bytes stand for: look-alikes of what the grammar
// takes, and other blanks.
wchar_t characterFor(unsigned char byte) {
  static const wchar_t look_alikes[] = {L'\u00A0', L'\u2212', L'\uFF10', L'\uFF11',    L'\u0660',
                                        L'\u0661', L'\u066B', L'\uFF0E', L'\u2009',    L'\u00B7',
                                        L'\u0009', L'\u3000', L'\u00C9', L'\U0001D7CE'};
  if (byte < 0x80)
    return static_cast<wchar_t>(byte);
  return look_alikes[byte % (sizeof look_alikes / sizeof look_alikes[0])];
}

// ---- values by MPFR --------------------------------------------------------

// x87 extended: 64-bit significand, exponents of normal numbers up to 2^16383,
// denormals down to 2^-16445.
struct ExtendedRange {
  ExtendedRange() {
    mpfr_set_emin(-16444);
    mpfr_set_emax(16384);
  }
};

// Correctly rounded extended value of a decimal in MPFR's syntax; false when
// beyond the extended range.
bool extendedOf(const std::string &decimal, long double &value) {
  mpfr_t x;
  mpfr_init2(x, 64);
  char *end = nullptr;
  int inexact = mpfr_strtofr(x, decimal.c_str(), &end, 10, MPFR_RNDN);
  if (*end != '\0')
    fail("MPFR did not take the oracle's text", decimal);
  inexact = mpfr_check_range(x, inexact, MPFR_RNDN);
  mpfr_subnormalize(x, inexact, MPFR_RNDN);
  const bool finite = !mpfr_inf_p(x);
  value = mpfr_get_ld(x, MPFR_RNDN);
  mpfr_clear(x);
  return finite;
}

std::string bits(long double value) {
  unsigned char bytes[sizeof value] = {};
  std::memcpy(bytes, &value, sizeof value);
  char text[64];
  std::uint64_t significand;
  std::memcpy(&significand, bytes, 8);
  std::snprintf(text, sizeof text, "%016llx e%04x (%Lg)",
                static_cast<unsigned long long>(significand), bytes[8] | (bytes[9] << 8), value);
  return text;
}

std::string group(const std::string &text, const regmatch_t &m) {
  return m.rm_so < 0 ? std::string() : text.substr(m.rm_so, m.rm_eo - m.rm_so);
}

// The matched text in MPFR's syntax: "[-]I.FeX", the exponent clamped where it
// no longer matters for a significand of this length.
std::string mpfrText(const std::string &text, const regmatch_t (&g)[9]) {
  std::string integer = group(text, g[3]);
  std::string fraction = group(text, g[5]) + group(text, g[6]);
  std::string exponent = group(text, g[8]);
  std::string sign = group(text, g[1]);
  std::string out = (sign == "-" ? "-" : "") + (integer.empty() ? "0" : integer);
  if (!fraction.empty())
    out += "." + fraction;
  std::string expSign;
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    expSign = exponent[0] == '-' ? "-" : "";
    exponent.erase(0, 1);
  }
  exponent.erase(0, exponent.find_first_not_of('0'));
  if (exponent.size() > 9)
    exponent = "999999999";
  if (!exponent.empty())
    out += "e" + expSign + exponent;
  return out;
}

// ---- FloatToStr: the 15-digit rounding by MPFR ---------------------------------

struct Rounded {
  std::string digits; // significant digits, no trailing zeros
  long power;         // power of ten of the first digit
};

// |value| rounded to 15 significant digits, half away from zero: MPFR gives
// the digits truncated, an exact comparison with the midpoint decides.
Rounded roundTo15(double value) {
  mpfr_t exact, scaled, midpoint, power;
  mpfr_inits2(4096, exact, scaled, midpoint, power, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(exact, std::fabs(value), MPFR_RNDN);
  char buffer[32];
  mpfr_exp_t e = 0;
  mpfr_get_str(buffer, &e, 10, 15, exact, MPFR_RNDZ); // exact = 0.D * 10^e, truncated
  std::uint64_t truncated = std::strtoull(buffer, nullptr, 10);
  // exact >= (D + 1/2) * 10^(e-15)  <=>  round up; both sides exact at 4096 bits.
  mpfr_set_ui(midpoint, truncated, MPFR_RNDN);
  mpfr_add_d(midpoint, midpoint, 0.5, MPFR_RNDN);
  const long k = 15 - static_cast<long>(e);
  mpfr_ui_pow_ui(power, 10, static_cast<unsigned long>(std::labs(k)), MPFR_RNDN);
  if (k >= 0) {
    mpfr_mul(scaled, exact, power, MPFR_RNDN);
  } else {
    mpfr_set(scaled, exact, MPFR_RNDN);
    mpfr_mul(midpoint, midpoint, power, MPFR_RNDN);
  }
  const bool up = mpfr_cmp(scaled, midpoint) >= 0;
  mpfr_clears(exact, scaled, midpoint, power, static_cast<mpfr_ptr>(nullptr));
  std::uint64_t rounded = truncated + (up ? 1 : 0);
  Rounded result{std::to_string(rounded), static_cast<long>(e) - 1};
  if (result.digits.size() > 15) // 999...9 + 1
    result.power += 1;
  while (result.digits.size() > 1 && result.digits.back() == '0')
    result.digits.pop_back();
  return result;
}

// The text the rounded value must show: digit by digit from the highest
// place written down to the lowest.
std::string expectedText(bool negative, const Rounded &r, char separator) {
  std::string out = negative ? "-" : "";
  auto digitAt = [&](long place) { // place: power of ten
    const long index = r.power - place;
    return index >= 0 && index < static_cast<long>(r.digits.size()) ? r.digits[index] : '0';
  };
  const long lowest = r.power - static_cast<long>(r.digits.size()) + 1;
  if (r.power >= -4 && r.power < 15) {
    for (long place = std::max(r.power, 0L); place >= std::min(lowest, 0L); --place) {
      if (place == -1)
        out += separator;
      out += digitAt(place);
    }
    return out;
  }
  for (long place = r.power; place >= lowest; --place) {
    if (place == r.power - 1)
      out += separator;
    out += digitAt(place);
  }
  return out + "E" + std::to_string(r.power);
}

void checkFloatToStr(double value, wchar_t separator) {
  const TFormatSettings settings{separator};
  const std::wstring shown = FloatToStr(value, settings);
  std::string expected;
  if (std::isnan(value))
    expected = "NAN";
  else if (std::isinf(value))
    expected = value < 0 ? "-INF" : "INF";
  else if (value == 0)
    expected = "0";
  else
    expected = expectedText(std::signbit(value), roundTo15(value), static_cast<char>(separator));
  if (narrow(shown) != expected || shown.size() != expected.size()) {
    char hex[64];
    std::snprintf(hex, sizeof hex, "%a", value);
    fail("FloatToStr", std::string(hex) + ": got " + narrow(shown) + ", want " + expected);
  }
  if (!std::isfinite(value))
    return;
  // The text reads back as the 15-digit value.
  std::string decimal = expected;
  for (char &c : decimal)
    if (c == static_cast<char>(separator))
      c = '.';
  long double want = 0;
  extendedOf(decimal, want);
  const long double back = StrToFloat(shown, settings);
  if (std::memcmp(&back, &want, 10) != 0)
    fail("FloatToStr read back", expected + ": got " + bits(back) + ", want " + bits(want));
}

void checkStrToFloat(const std::wstring &text, wchar_t separator) {
  static const GrammarOracle grammar;
  std::string ascii;
  for (wchar_t c : text)
    ascii += (c > 0 && c < 0x80) ? static_cast<char>(c) : '\x01';
  regmatch_t groups[9];
  const bool accepted = grammar.match(ascii, separator == L',', groups);
  long double want = 0;
  const bool inRange = accepted && extendedOf(mpfrText(ascii, groups), want);
  try {
    const long double got = StrToFloat(text, TFormatSettings{separator});
    if (!inRange)
      fail(accepted ? "StrToFloat took a value beyond range" : "StrToFloat took bad text",
           narrow(text.substr(0, 200)));
    if (std::memcmp(&got, &want, 10) != 0)
      fail("StrToFloat value", narrow(text.substr(0, 200)) + "\ngot  " + bits(got) + "\nwant " +
                                   bits(want) + "\noracle " +
                                   mpfrText(ascii, groups).substr(0, 200));
    // Whatever reads as a double also shows as one.
    double stored = 0;
    try {
      stored = StoreDouble(got);
    } catch (const EOverflow &) {
      return;
    }
    checkFloatToStr(stored, separator);
  } catch (const EConvertError &e) {
    if (inRange)
      fail("StrToFloat refused", narrow(text.substr(0, 200)));
    if (e.Message() != L"'" + text + L"' is not a valid floating point value")
      fail("message", narrow(e.Message().substr(0, 200)));
  }
}

// The midpoint (2 * significand + 1) * 2^(exponent - 1) written exactly, or
// nudged just above or below it, possibly beyond thousands of zeros.
std::wstring halfwayText(const std::uint8_t *data, wchar_t separator) {
  std::uint64_t significand;
  std::memcpy(&significand, data, 8);
  // Mostly near 1, where texts are short; else anywhere in the range, with the
  // denormals (the lowest exponent) a quarter of the time.
  const long raw = data[8] | ((data[9] & 0x7F) << 8);
  long exponent = raw % 401 - 200;
  if (data[9] & 0x80)
    exponent = (raw % 4 == 0) ? -16445 : -16445 + raw % 32766;
  const int nudge = data[10] & 3; // 0 exact, 1 above, 2 below
  const std::size_t padding = static_cast<std::size_t>(data[10] >> 2) * 300;
  if (exponent > -16445)
    significand |= std::uint64_t{1} << 63; // a normal number's significand
  const mpfr_exp_t emin = mpfr_get_emin();
  mpfr_set_emin(mpfr_get_emin_min());
  mpfr_t midpoint;
  mpfr_init2(midpoint, 66);
  mpfr_set_ui(midpoint, static_cast<unsigned long>(significand), MPFR_RNDN);
  mpfr_mul_2ui(midpoint, midpoint, 1, MPFR_RNDN);
  mpfr_add_ui(midpoint, midpoint, 1, MPFR_RNDN);
  mpfr_mul_2si(midpoint, midpoint, exponent - 1, MPFR_RNDN);
  // A dyadic with k fractional bits has fewer than k + 40 significant digits.
  const std::size_t count = 40 + static_cast<std::size_t>(std::labs(exponent));
  std::string digits(count + 2, '\0');
  mpfr_exp_t decimalExponent = 0;
  mpfr_get_str(digits.data(), &decimalExponent, 10, count, midpoint, MPFR_RNDN);
  mpfr_clear(midpoint);
  mpfr_set_emin(emin);
  digits.resize(std::strlen(digits.c_str()));
  digits.erase(digits.find_last_not_of('0') + 1);
  if (nudge == 1) {
    digits += std::string(padding, '0') + "1";
  } else if (nudge == 2) {
    digits.back() -= 1;
    digits += std::string(padding + 1, '9');
  }
  const std::string text = "0" + std::string(1, static_cast<char>(separator)) + digits + "e" +
                           std::to_string(decimalExponent);
  return std::wstring(text.begin(), text.end());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  static ExtendedRange range;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0)
    return 0;
  const std::uint8_t mode = data[0];
  const wchar_t separator = (mode & 2) ? L',' : L'.';
  ++data;
  --size;
  if (mode & 1) {
    if (size < sizeof(double))
      return 0;
    double value;
    std::memcpy(&value, data, sizeof value);
    checkFloatToStr(value, separator);
    return 0;
  }
  if (mode & 8) {
    if (size < 11)
      return 0;
    checkStrToFloat(halfwayText(data, separator), separator);
    return 0;
  }
  std::size_t zeros = 0, place = 0;
  if (mode & 4) {
    if (size < 3)
      return 0;
    zeros = (data[0] | (data[1] << 8)) & 0x3FFF;
    place = data[2];
    data += 3;
    size -= 3;
  }
  std::wstring text;
  for (std::size_t i = 0; i < size; ++i)
    text += characterFor(data[i]);
  if (zeros != 0)
    text.insert(std::min(place, text.size()), zeros, L'0');
  checkStrToFloat(text, separator);
  return 0;
}
