#include "Errors.h"

#include <cstdint>

namespace {

std::string toAscii(const std::wstring &text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text)
    out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  return out;
}

// Addresses are shown as the platform writes pointers: upper-case hex, as
// many digits as a pointer has.
std::wstring hexAddress(const void *address) {
  static constexpr wchar_t hexDigits[] = L"0123456789ABCDEF";
  auto bits = reinterpret_cast<std::uintptr_t>(address);
  std::wstring text(2 * sizeof(void *), L'0');
  for (auto digit = text.rbegin(); digit != text.rend(); ++digit, bits >>= 4)
    *digit = hexDigits[bits & 0xF];
  return text;
}

const wchar_t *accessName(EAccessViolation::Access access) {
  switch (access) {
  case EAccessViolation::Access::Read:
    return L"Read";
  case EAccessViolation::Access::Write:
    return L"Write";
  case EAccessViolation::Access::Execute:
    return L"Execution";
  }
  return L"Read";
}

} // namespace

Exception::Exception(std::wstring message)
    : message_(std::move(message)), narrow_(toAscii(message_)) {}

EAccessViolation::EAccessViolation(const void *codeAddress, const std::wstring &module,
                                   Access access, const void *dataAddress)
    : Exception(L"Access violation at address " + hexAddress(codeAddress) + L" in module '" +
                module + L"'. " + accessName(access) + L" of address " + hexAddress(dataAddress)),
      access_(access), dataAddress_(dataAddress) {}
