#include "Errors.h"

#include <cstdint>
#include <cwchar>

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
  wchar_t text[2 * sizeof(void *) + 1];
  std::swprintf(text, sizeof text / sizeof text[0], L"%0*llX", static_cast<int>(2 * sizeof(void *)),
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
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
                module + L"'. " + accessName(access) + L" of address " + hexAddress(dataAddress)) {}
