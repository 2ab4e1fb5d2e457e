#pragma once
// An on/off indicator lamp with its caption to the right. The lamp shows
// Checked; the control never changes Checked by itself: a left click released
// inside it only raises OnClick, and the click handler decides. It takes no
// keyboard focus. A screen reader hears a check button named by the caption;
// one with a click handler has the default action "Toggle", which raises
// OnClick as a click does, one without is read-only.
#include "PaintedControl.h"

#include <string>

enum class TLEDMode { mIndicator };
enum class TFlashFrequency { ff1Hz };
enum class TLEDPosition { lpLeft };

class TAbLED : public TPaintedControl {
public:
  TAbLED() = default;

  bool Checked() const { return checked_; }
  // Redraws the lamp at once and tells screen readers on a change; setting
  // the current value does nothing.
  void SetChecked(bool checked);

  // The caption is the window text once the window exists.
  std::wstring Caption() const;
  void SetCaption(const std::wstring &caption);

  // Pixels between the lamp and the caption, at 96 pixels per inch.
  int Spacing() const { return spacing_; }
  void SetSpacing(int spacing);

  // Stored settings, kept as the layout gives them. Only the values listed in
  // the enumerations are known; Flashing is kept but the lamp does not blink.
  bool Flashing() const { return flashing_; }
  TFlashFrequency Frequency() const { return frequency_; }
  int StatusInt() const { return statusInt_; }
  int StatusBit() const { return statusBit_; }
  int GroupIndex() const { return groupIndex_; }
  TLEDMode Mode() const { return mode_; }
  TLEDPosition LED_Position() const { return position_; }

  // Caption, Checked, Spacing and the stored settings above, besides the
  // base's; an identifier the enumerations lack throws std::invalid_argument.
  bool SetProperty(std::wstring_view name, const LayoutValue &value) override;
  void CreateHandle(HWND parent, int dpi) override;
  void ChangeDpi(int dpi) override;

  // Where the lamp sits in the client area at the current resolution.
  RECT LampRect() const;

private:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnLeftButtonDown();
  void OnLeftButtonUp(POINT at);
  void Paint(HDC target) override;
  void PaintBackground(HDC dc, const RECT &client);
  void PaintLamp(HDC dc);
  void PaintCaption(HDC dc, const RECT &client);
  void Redraw();
  TAccessibleFacts AccessibleFacts(long child) const override;
  void RunAccessibleAction(long child) override;

  bool checked_ = false;
  std::wstring caption_;
  int spacing_ = 5;
  bool flashing_ = false;
  TFlashFrequency frequency_ = TFlashFrequency::ff1Hz;
  int statusInt_ = 0;
  int statusBit_ = 0;
  int groupIndex_ = 0;
  TLEDMode mode_ = TLEDMode::mIndicator;
  TLEDPosition position_ = TLEDPosition::lpLeft;

  HFONT font_ = nullptr; // the form's, not ours
  bool pressed_ = false; // a left press inside is waiting for its release
};
