#include "IntToStr.h"

namespace {

std::wstring decimal(std::int64_t value) {
  // Work on the negative side: it also holds the most negative value.
  const bool negative = value < 0;
  if (!negative)
    value = -value;
  std::wstring text;
  do {
    text.insert(text.begin(), static_cast<wchar_t>(L'0' - value % 10));
    value /= 10;
  } while (value != 0);
  return negative ? L"-" + text : text;
}

} // namespace

std::wstring IntToStr(std::int32_t value) {
  return decimal(value);
}
std::wstring IntToStr(std::int64_t value) {
  return decimal(value);
}
