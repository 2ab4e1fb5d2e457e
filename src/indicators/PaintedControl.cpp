#include "PaintedControl.h"

#include "win32/Gdi.h"

namespace {
// The class is ours, so is this message: a default action waiting to run.
constexpr UINT AccessibleActionMessage = WM_USER + 1;
} // namespace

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
  case WM_GETOBJECT:
    if (AsksForClientObject(lParam))
      return AnswerClientObject(wParam);
    return DefaultMessage(message, wParam, lParam);
  case AccessibleActionMessage:
    RunAccessibleAction(static_cast<long>(wParam));
    return 0;
  case WM_NCDESTROY:
    accessible_.Disconnect(); // no client may reach the control after its window
    return DefaultMessage(message, wParam, lParam);
  default:
    return DefaultMessage(message, wParam, lParam);
  }
}

LRESULT TPaintedControl::AnswerClientObject(WPARAM wParam) {
  return accessible_.Answer(Handle(), wParam, *this);
}

long TPaintedControl::WindowAccessibleState() const {
  long state = 0;
  if (!IsWindowVisible(Handle()))
    state |= STATE_SYSTEM_INVISIBLE;
  if (!IsWindowEnabled(Handle()))
    state |= STATE_SYSTEM_UNAVAILABLE;
  return state;
}

void TPaintedControl::NotifyAccessible(DWORD event, long child) const {
  if (Handle() != nullptr)
    NotifyWinEvent(event, Handle(), OBJID_CLIENT, child);
}

// Posted, not run: the client's call returns at once, and whatever the
// action raises meets the window procedure's boundary like a click's would.
void TPaintedControl::AccessibleDefaultAction(long child) {
  PostMessageW(Handle(), AccessibleActionMessage, static_cast<WPARAM>(child), 0);
}
