#pragma once
// A panel: a container of controls that paints its own colour (also under
// visual styles), a raised edge and its caption, centred. Its children's
// notifications reach their control objects, and text controls on it show
// the panel's colour behind their text (TSurface, as on a form).
#include "Control.h"
#include "Surface.h"

class TPanel : public TControl {
public:
  const std::wstring &Caption() const { return caption_; }
  TColor Color() const { return surface_.Background.Color(); }

  bool SetProperty(std::wstring_view name, const LayoutValue &value) override;
  void CreateHandle(HWND parent, int dpi) override;
  void SetFont(HFONT font) override;
  bool IsContainer() const override { return true; }

private:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Paint(HDC dc);

  std::wstring caption_;
  TSurface surface_; // its colour, and Font.Color for its caption and texts
  HFONT font_ = nullptr;
};
