#pragma once
// The base of the indicator controls: a window of a class of this module
// that paints itself. Its messages come through the program's one window
// procedure (forms/WindowObject.h) to HandleMessage.
#include "forms/Control.h"

#include <string>

class TPaintedControl : public TControl {
protected:
  // Registers windowClass once (with classStyle), then creates the control's
  // window of that class.
  HWND CreatePaintedWindow(const wchar_t *windowClass, UINT classStyle, const std::wstring &text,
                           DWORD style, DWORD exStyle, HWND parent, int dpi);
  // Paints the whole client area.
  virtual void Paint(HDC dc) = 0;
  // The kind's messages. The base answers the painting ones (background
  // erasing included: Paint covers every pixel) and gives the rest their
  // default answer.
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};
