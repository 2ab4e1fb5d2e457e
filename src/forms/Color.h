#pragma once
// Colours as a layout stores them: a named system colour (clBtnFace, which
// follows the user's colour scheme), a named fixed colour (clMoneyGreen) or
// a value written $BBGGRR.
#include "LayoutValue.h"
#include "win32/Gdi.h"

#include <windows.h>

#include <optional>
#include <string_view>

class TColor {
public:
  static TColor System(int index) { return TColor(true, index, 0); }
  static TColor Fixed(COLORREF rgb) { return TColor(false, 0, rgb); }
  // Reads a colour name or $BBGGRR value; throws std::invalid_argument.
  static TColor FromLayout(const LayoutValue &value);
  // The colour of a name such as clBtnFace, or nothing for an unknown name.
  static std::optional<TColor> Named(std::wstring_view name);

  // The colour as it is now (a system colour is looked up each time).
  COLORREF Rgb() const { return system_ ? GetSysColor(index_) : rgb_; }
  bool operator==(const TColor &) const = default;

private:
  TColor(bool system, int index, COLORREF rgb) : system_(system), index_(index), rgb_(rgb) {}
  bool system_;
  int index_;
  COLORREF rgb_;
};

constexpr COLORREF MoneyGreen = RGB(192, 220, 192);

// A brush of one colour, remade when the colour it shows has changed: the
// program's one way to a brush of a colour.
class ColorBrush {
public:
  explicit ColorBrush(TColor color) : color_(color) {}
  void SetColor(TColor color) { color_ = color; }
  TColor Color() const { return color_; }
  HBRUSH Get();

private:
  TColor color_;
  COLORREF made_ = CLR_INVALID;
  BrushHandle brush_;
};
