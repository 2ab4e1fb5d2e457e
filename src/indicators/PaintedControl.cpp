#include "PaintedControl.h"

#include "ControlErrors.h"
#include "GdiHandles.h"
#include "WindowClass.h"

HWND TPaintedControl::CreatePaintedWindow(const wchar_t *windowClass, UINT classStyle,
                                          const std::wstring &text, DWORD style, DWORD exStyle,
                                          HWND parent, int dpi) {
  indicators::RegisterControlClass(windowClass, &TPaintedControl::WindowProc, classStyle);
  return CreateChild(windowClass, text, style, exStyle, parent, dpi);
}

LRESULT TPaintedControl::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_PAINT: {
    indicators::PaintScope paint(Handle());
    Paint(paint.Get());
    return 0;
  }
  case WM_PRINTCLIENT:
    Paint(reinterpret_cast<HDC>(wParam));
    return 0;
  case WM_ERASEBKGND:
    return 1;
  default:
    return DefWindowProcW(Handle(), message, wParam, lParam);
  }
}

LRESULT CALLBACK TPaintedControl::WindowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  auto *control = dynamic_cast<TPaintedControl *>(TControl::FromHandle(window));
  if (control == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  return indicators::GuardMessage([&] { return control->HandleMessage(message, wParam, lParam); },
                                  [&] { return DefWindowProcW(window, message, wParam, lParam); });
}
