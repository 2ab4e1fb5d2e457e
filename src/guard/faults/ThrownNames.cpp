/*
 * Turns the raw bytes of a ThrownObject into the words shown for it. ThrownObjectWords takes the
 * type from typeWords and the message from messageWords; each picks its decoding by the form tag,
 * widens the bytes and passes the result through shown, which bounds its length. The form is
 * tested first, since the lengths and buffers mean nothing while it is None.
 */
#include "guard/faults/ThrownNames.h"

#include "guard/faults/MsvcTypeName.h"

#include <windows.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

constexpr wchar_t Ellipsis = L'\u2026';

std::wstring decode(const char *bytes, std::size_t count, UINT codePage) {
  // MultiByteToWideChar fails on a size of zero, which would otherwise pass for a missing code
  // page below.
  if (count == 0)
    return {};
  const int size = static_cast<int>(count);
  int length = MultiByteToWideChar(codePage, 0, bytes, size, nullptr, 0);
  if (length <= 0) { // a code page the system lacks
    codePage = CP_ACP;
    length = MultiByteToWideChar(codePage, 0, bytes, size, nullptr, 0);
  }
  std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  MultiByteToWideChar(codePage, 0, bytes, size, text.data(), length);
  return text;
}

// Cut to what is shown, not between the two halves of a surrogate pair;
// control characters (a message's line breaks) as spaces.
std::wstring shown(std::wstring text, bool cut) {
  if (text.size() > ShownThrownCharacters) {
    std::size_t keep = ShownThrownCharacters;
    // With a high surrogate at index 199, 199 units are kept instead of 200.
    if (text[keep - 1] >= 0xD800 && text[keep - 1] < 0xDC00)
      --keep;
    text.resize(keep);
    cut = true;
  }
  for (wchar_t &c : text)
    if (c < L' ' || c == 0x7F)
      c = L' ';
  // A short text gets the ellipsis too when its copy was already cut.
  if (cut)
    text.push_back(Ellipsis);
  return text;
}

std::string demangled(const std::string &mangled) {
  // A leading '*' tells GCC's run-time to compare the type by address.
  const char *name = mangled.c_str() + (mangled.starts_with('*') ? 1 : 0);
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence free as the deleter. On failure the
  // name comes back without its '*'.
  const std::unique_ptr<char, decltype(&std::free)> text(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return status == 0 && text ? std::string(text.get()) : std::string(name);
}

std::wstring typeWords(const ThrownObject &thrown) {
  const std::string raw(thrown.type, thrown.typeLength);
  switch (thrown.typeForm) {
  case ThrownTypeForm::MsvcDecorated: {
    // An incomplete decorated name is not parsed but shown raw, as is one for which the
    // undecorator returns nothing.
    const std::string name = thrown.typeCut ? std::string() : UndecorateMsvcTypeName(raw);
    return shown(decode(name.empty() ? raw.data() : name.data(),
                        name.empty() ? raw.size() : name.size(), CP_UTF8),
                 thrown.typeCut);
  }
  case ThrownTypeForm::GccMangled: {
    const std::string name = thrown.typeCut ? raw : demangled(raw);
    return shown(decode(name.data(), name.size(), CP_UTF8), thrown.typeCut);
  }
  case ThrownTypeForm::PascalClass: // UTF-8 from Delphi 2009 on, ASCII before
    return shown(decode(raw.data(), raw.size(), CP_UTF8), thrown.typeCut);
  case ThrownTypeForm::None:
    break;
  }
  return {};
}

std::wstring messageWords(const ThrownObject &thrown) {
  switch (thrown.messageForm) {
  case ThrownTextForm::Ansi:
    return shown(decode(thrown.message.narrow, thrown.messageLength, thrown.codePage),
                 thrown.messageCut);
  case ThrownTextForm::Utf16:
    return shown(std::wstring(thrown.message.wide, thrown.message.wide + thrown.messageLength),
                 thrown.messageCut);
  case ThrownTextForm::None:
    break;
  }
  return {};
}

} // namespace

std::wstring ThrownObjectWords(const ThrownObject &thrown) {
  if (thrown.typeForm == ThrownTypeForm::None)
    return {};
  std::wstring words = L" " + typeWords(thrown);
  // An empty message still shows as (""); only an unread one is left out.
  if (thrown.messageForm != ThrownTextForm::None)
    words += L" (\"" + messageWords(thrown) + L"\")";
  return words;
}
