#include "PaintedControl.h"

#include "win32/Gdi.h"

HWND TPaintedControl::CreatePaintedWindow(const wchar_t *windowClass, UINT classStyle,
                                          const std::wstring &text, DWORD style, DWORD exStyle,
                                          HWND parent, int dpi) {
  return CreateChild(ProgramWindowClass(windowClass, classStyle), text, style, exStyle, parent,
                     dpi);
}

LRESULT TPaintedControl::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_PAINT: {
    PaintScope paint(Handle());
    Paint(paint.Get());
    return 0;
  }
  case WM_PRINTCLIENT:
    Paint(reinterpret_cast<HDC>(wParam));
    return 0;
  case WM_ERASEBKGND:
    return 1;
  default:
    return DefaultMessage(message, wParam, lParam);
  }
}
