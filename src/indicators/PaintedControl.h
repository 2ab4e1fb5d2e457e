#pragma once
// The base of the indicator controls: a window of a class of this module
// that paints itself. One window procedure serves every such class: it finds
// the control behind the window, keeps exceptions from crossing the system's
// message dispatch, and hands the message to the kind.
#include "forms/Control.h"

#include <string>

class TPaintedControl : public TControl {
protected:
  // Registers windowClass once (with classStyle and the shared procedure),
  // then creates the control's window of that class.
  HWND CreatePaintedWindow(const wchar_t *windowClass, UINT classStyle, const std::wstring &text,
                           DWORD style, DWORD exStyle, HWND parent, int dpi);
  // Paints the whole client area.
  virtual void Paint(HDC dc) = 0;
  // The kind's messages. The base answers the painting ones (background
  // erasing included: Paint covers every pixel) and gives the rest to
  // DefWindowProcW.
  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};
