#include "Dpi.h"

#include "Gdi.h"
#include "SystemEntry.h"

namespace {

int SystemDpi() {
  const WindowDC screen(nullptr);
  const int dpi = GetDeviceCaps(screen.Get(), LOGPIXELSX);
  return dpi > 0 ? dpi : DesignDpi;
}

} // namespace

int DpiOfMonitorNearest(POINT point) {
  using GetDpiForMonitorFunction = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
  static const auto getDpiForMonitor =
      SystemEntry<GetDpiForMonitorFunction>(L"shcore.dll", "GetDpiForMonitor");
  if (getDpiForMonitor != nullptr) {
    constexpr int effectiveDpi = 0; // MDT_EFFECTIVE_DPI
    UINT x = 0, y = 0;
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    if (SUCCEEDED(getDpiForMonitor(monitor, effectiveDpi, &x, &y)) && x > 0)
      return static_cast<int>(x);
  }
  return SystemDpi();
}

int DpiOfWindow(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI *)(HWND);
  static const auto getDpiForWindow =
      SystemEntry<GetDpiForWindowFunction>(L"user32.dll", "GetDpiForWindow");
  if (getDpiForWindow != nullptr) {
    if (const UINT dpi = getDpiForWindow(window); dpi > 0)
      return static_cast<int>(dpi);
  }
  return SystemDpi();
}

void EnableNonClientScaling(HWND window) {
  using EnableFunction = BOOL(WINAPI *)(HWND);
  static const auto enable =
      SystemEntry<EnableFunction>(L"user32.dll", "EnableNonClientDpiScaling");
  if (enable != nullptr)
    enable(window);
}

SIZE WindowSizeForClient(SIZE client, DWORD style, DWORD exStyle, int dpi) {
  using AdjustFunction = BOOL(WINAPI *)(RECT *, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi =
      SystemEntry<AdjustFunction>(L"user32.dll", "AdjustWindowRectExForDpi");
  RECT rect{0, 0, client.cx, client.cy};
  if (adjustForDpi == nullptr || !adjustForDpi(&rect, style, FALSE, exStyle, dpi))
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}
