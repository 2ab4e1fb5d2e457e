#pragma once
// One property value of a stored layout, as written there: a quoted text, or
// a bare word (a number, true/false, or a named constant such as clBtnFace).
#include <string>

struct LayoutValue {
  std::wstring text;
  bool quoted = false;

  // Each accessor throws std::invalid_argument when the value is not of its kind.
  const std::wstring &AsText() const;
  int AsInt() const;
  double AsDouble() const;
  bool AsBool() const;
  const std::wstring &AsIdentifier() const;
};
