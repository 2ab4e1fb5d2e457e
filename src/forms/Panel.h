#pragma once
// A panel: a container of controls that paints its own colour (also under
// visual styles), a raised edge and its caption, centred. Its children's
// notifications reach their control objects, and text controls on it show
// the panel's colour behind their text.
#include "Color.h"
#include "Control.h"

class TPanel : public TControl {
public:
  TPanel();
  const std::wstring &Caption() const { return caption_; }
  TColor Color() const { return background_.Color(); }

  bool SetProperty(std::wstring_view name, const LayoutValue &value) override;
  void CreateHandle(HWND parent, int dpi) override;
  void SetFont(HFONT font) override;
  bool IsContainer() const override { return true; }

private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void paint(HDC dc);

  std::wstring caption_;
  ColorBrush background_;
  TColor textColor_;
  HFONT font_ = nullptr;
};
