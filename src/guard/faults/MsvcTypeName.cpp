/*
 * Parses a decorated type name from front to back and builds its C++ spelling. The parsers share
 * one view of the unread text: each cuts off the characters it recognises, so the next starts
 * where it stopped. The result is empty unless the whole text was consumed.
 */
#include "guard/faults/MsvcTypeName.h"

#include <vector>

namespace {

struct BuiltIn {
  std::string_view code;
  std::string_view name;
};

// No code is the start of another, here or in tags, so at most one entry matches and the order is
// free.
constexpr BuiltIn builtIns[] = {
    {"C", "signed char"},    {"D", "char"},
    {"E", "unsigned char"},  {"F", "short"},
    {"G", "unsigned short"}, {"H", "int"},
    {"I", "unsigned int"},   {"J", "long"},
    {"K", "unsigned long"},  {"M", "float"},
    {"N", "double"},         {"O", "long double"},
    {"_J", "__int64"},       {"_K", "unsigned __int64"},
    {"_N", "bool"},          {"_W", "wchar_t"},
    {"_S", "char16_t"},      {"_U", "char32_t"},
};

struct Tag {
  std::string_view code;
  std::string_view keyword; // what the tools write before it: nothing for a class
};

constexpr Tag tags[] = {{"V", ""}, {"U", ""}, {"T", ""}, {"W4", "enum "}};

// "runtime_error@std@@": the innermost name first, each ended by '@', the
// whole by another.
bool qualifiedName(std::string_view &rest, std::string &name) {
  std::vector<std::string_view> parts;
  while (!rest.empty() && rest.front() != '@') {
    const std::size_t end = rest.find('@');
    // The loop condition rules out a leading '@', so the part is never empty and front() is valid.
    const std::string_view part = rest.substr(0, end);
    // '?' starts a template or a special name, a digit a reference back.
    if (end == std::string_view::npos || part.front() == '?' ||
        (part.front() >= '0' && part.front() <= '9'))
      return false;
    parts.push_back(part);
    rest.remove_prefix(end + 1);
  }
  // Running out of text here means the '@' that closes the whole name is missing.
  if (rest.empty() || parts.empty())
    return false;
  rest.remove_prefix(1);
  // Appends outermost first, after any keyword already in name: the parts runtime_error, std
  // become "std::runtime_error".
  for (auto part = parts.rbegin(); part != parts.rend(); ++part)
    name.append(part == parts.rbegin() ? "" : "::").append(*part);
  return true;
}

bool typeName(std::string_view &rest, std::string &name) {
  for (const BuiltIn &builtIn : builtIns)
    if (rest.starts_with(builtIn.code)) {
      rest.remove_prefix(builtIn.code.size());
      name = builtIn.name;
      return true;
    }
  for (const Tag &tag : tags)
    if (rest.starts_with(tag.code)) {
      rest.remove_prefix(tag.code.size());
      name = tag.keyword;
      // On failure the keyword is cleared too, so no lone "enum " remains.
      return qualifiedName(rest, name) || (name.clear(), false);
    }
  return false;
}

// A pointer: P, on x64 E (__ptr64), then A for a plain one or B for const.
bool pointedTo(std::string_view &rest, std::string &name) {
  if (!rest.starts_with('P'))
    return false;
  rest.remove_prefix(1);
  if (rest.starts_with('E'))
    rest.remove_prefix(1);
  const bool isConst = rest.starts_with('B');
  if (rest.empty() || (rest.front() != 'A' && !isConst))
    return false;
  rest.remove_prefix(1);
  std::string pointee;
  // typeName takes no 'P', so a pointer to a pointer is refused.
  if (!typeName(rest, pointee))
    return false;
  // "PEBD" gives "const char *": B sets const, D is char.
  name = (isConst ? "const " : "") + pointee + " *";
  return true;
}

} // namespace

std::string UndecorateMsvcTypeName(std::string_view decorated) {
  if (!decorated.starts_with('.'))
    return {};
  std::string_view rest = decorated.substr(1);
  std::string name;
  if (rest.starts_with("?A")) {
    rest.remove_prefix(2);
    if (!typeName(rest, name))
      return {};
  } else if (!pointedTo(rest, name) && !typeName(rest, name)) {
    return {};
  }
  return rest.empty() ? name : std::string();
}
