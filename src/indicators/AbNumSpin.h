#pragma once
// A numeric edit box with up and down arrow buttons at its right edge. A
// click on an arrow commits any typed entry and steps Value by Increment; an
// arrow held down repeats the step after StartDelay ms, then every Interval
// ms, while the pointer stays on it. The Up and Down keys in the box step too.
// A screen reader hears a spin button whose elements are the two arrows, push
// buttons named "Increase" and "Decrease" whose default action "Press" steps
// as a click does.
#include "NumberBox.h"

#include <optional>

class TAbNumSpin : public TNumberBox {
public:
  enum class TArrow { Up, Down };

  TAbNumSpin();

  int Interval() const { return interval_; }
  void SetInterval(int milliseconds) { interval_ = milliseconds; }
  int StartDelay() const { return startDelay_; }
  void SetStartDelay(int milliseconds) { startDelay_ = milliseconds; }

  // An arrow button's place in the box window's client area.
  RECT ArrowRect(TArrow arrow) const;

  // Interval and StartDelay, besides the shared number box settings.
  bool SetProperty(std::wstring_view name, const LayoutValue &value) override;

protected:
  int ButtonColumnWidth() const override;
  void PaintButtons(HDC dc) override;
  bool OnEditKey(WPARAM key) override;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  long AccessibleRole() const override { return ROLE_SYSTEM_SPINBUTTON; }
  long AccessibleChildCount() const override { return 2; }
  TAccessibleFacts AccessibleFacts(long child) const override;
  RECT AccessibleChildRect(long child) const override;
  void RunAccessibleAction(long child) override;

private:
  std::optional<TArrow> ArrowAt(POINT at) const;
  void Press(TArrow arrow);
  void TrackPointer(POINT at);
  void OnRepeatTimer();
  void StopRepeat();
  void Step(TArrow arrow);
  void RedrawButtons();
  void PaintArrowGlyph(HDC dc, const RECT &button, TArrow arrow, bool pushed) const;

  int interval_ = 100;
  int startDelay_ = 500;
  std::optional<TArrow> pressed_;
  bool pointerOnPressed_ = false;
  bool repeating_ = false; // past the start delay
};
