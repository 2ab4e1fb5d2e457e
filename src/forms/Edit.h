#pragma once
// A one-line edit box that accepts typing.
#include "Control.h"

class TEdit : public TControl {
public:
  // What the box holds now, typed text included.
  std::wstring Text() const;
  void SetText(const std::wstring &text);

  bool SetProperty(std::wstring_view name, const LayoutValue &value) override;
  void CreateHandle(HWND parent, int dpi) override;

private:
  std::wstring text_; // until the window exists
};
