#pragma once
// What a window that holds controls, a form or a panel, answers for them and
// for its own background: a message about a child goes to the control first
// (TControl::ParentMessage); what it leaves is answered here, the background
// erased in the window's colour, and static texts and buttons shown in the
// window's text colour on that background.
#include "Color.h"

#include <windows.h>

class TSurface {
public:
  TSurface();

  ColorBrush Background;
  TColor TextColor;

  // True with result set when the message is answered.
  bool Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result);
  // Fills window's client area with the background.
  void Fill(HWND window, HDC dc);
};
