#pragma once
// The numeric edit box both number controls share: a box window holding a
// one-line EDIT (which takes the focus) and, for kinds that have them,
// buttons drawn at its right edge. Value is the committed number; typed text
// is only an entry until Enter, leaving the box or a step commits it. A
// committed entry that does not parse (see NumberEntry.h) is dropped and the
// box shows the committed value again; no message is shown.
//
// A screen reader hears the box, and the edit inside it that takes the
// focus, as one element named by the control's Name, whose value is the text
// shown for the committed value; a new one is announced (EVENT_OBJECT_VALUECHANGE).
#include "NumberPattern.h"
#include "PaintedControl.h"
#include "forms/Color.h"

#include <string>

class TNumberBox : public TPaintedControl {
public:
  double Value() const { return value_; }
  // Shows the value at once, dropping an uncommitted entry.
  void SetValue(double value);
  // Value rounded to the nearest integer, ties to even, saturated at the
  // ends of the int range (not-a-number gives 0).
  int ValueAsInt() const;

  double Increment() const { return increment_; }
  void SetIncrement(double increment) { increment_ = increment; }

  const std::wstring &FormatStr() const { return formatStr_; }
  // Throws std::invalid_argument for a pattern NumberPattern refuses.
  void SetFormatStr(const std::wstring &pattern);

  // The colour behind the digits: clWindow, clBtnFace or clWhite.
  const std::wstring &ColorDefault() const { return colorDefault_; }
  void SetColorDefault(const std::wstring &colorName);

  // Kept as stored; they do not change how the number shows.
  int DigitsBool() const { return digitsBool_; }
  int DigitsHex() const { return digitsHex_; }

  // Commits what has been typed, as Enter does.
  void CommitEntry();
  // Shows Value again, through FormatStr and the current decimal separator
  // (call it after the separator changed).
  void RefreshDisplay();
  // A new decimal separator shows at once.
  void SettingsChanged() override { RefreshDisplay(); }
  // What the box shows now, committed or not.
  std::wstring Text() const;
  HWND EditHandle() const { return edit_.Handle(); }

  // Value, Increment, FormatStr, ColorDefault, DigitsBool, DigitsHex and
  // Options, besides the base's. Options must be the empty set "[]": the box
  // has no lower or upper limit. Unknown colour names or options throw
  // std::invalid_argument.
  bool SetProperty(std::wstring_view name, const LayoutValue &value) override;
  void CreateHandle(HWND parent, int dpi) override;
  void ChangeDpi(int dpi) override;

protected:
  explicit TNumberBox(const wchar_t *windowClass);

  // Commits a pending entry, then adds direction * Increment (a step that
  // would leave the range of a double is not taken).
  void Step(int direction);

  // Width of the button column at the right edge, in pixels at the current
  // resolution; 0 for a box without buttons.
  virtual int ButtonColumnWidth() const { return 0; }
  // The button column's rectangle in the box window's client coordinates:
  // the full height, the rightmost ButtonColumnWidth() pixels (empty for a
  // box without buttons).
  RECT ButtonColumn() const;
  virtual void PaintButtons(HDC /*dc*/) {}
  // The box's role for a screen reader.
  virtual long AccessibleRole() const = 0;
  // The box itself (CHILDID_SELF); kinds with elements answer for theirs.
  TAccessibleFacts AccessibleFacts(long child) const override;
  // A key pressed in the edit; true when the kind used it.
  virtual bool OnEditKey(WPARAM /*key*/) { return false; }
  // Messages of the box window; kinds handle theirs and pass the rest on.
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  // The EDIT inside the box, subclassed: its messages reach
  // HandleEditMessage, and what that leaves goes to the edit's own procedure.
  class TEditPart : public TWindowObject {
  public:
    explicit TEditPart(TNumberBox &box) : box_(box) {}
    using TWindowObject::DefaultMessage;
    using TWindowObject::SubclassHandle;

  private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
      return box_.HandleEditMessage(message, wParam, lParam);
    }
    TNumberBox &box_;
  };

  LRESULT HandleEditMessage(UINT message, WPARAM wParam, LPARAM lParam);
  bool AcceptsTypedChar(wchar_t c) const;
  void Show(const std::wstring &text);
  void Layout();
  void Paint(HDC dc) override;
  LRESULT ControlColor(HDC dc);

  const wchar_t *windowClass_;
  HFONT font_ = nullptr; // the form's, not ours
  double value_ = 0;
  double increment_ = 1;
  std::wstring formatStr_ = L"#0.#";
  indicators::NumberPattern pattern_{L"#0.#"};
  std::wstring colorDefault_ = L"clWindow";
  ColorBrush background_{TColor::System(COLOR_WINDOW)};
  int digitsBool_ = 0;
  int digitsHex_ = 0;
  std::wstring shown_; // the text the box last displayed for Value
  // Last: it goes first, giving the edit back its own procedure while the
  // rest of the box still exists.
  TEditPart edit_{*this};
};
