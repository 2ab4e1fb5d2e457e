#pragma once
// Screen resolution, per monitor where the system knows it, and the one
// scaling rule: every size designed at 96 pixels per inch goes through Scale.
// The newer calls are looked up at run time, so the program still starts on
// systems that lack them (there everything runs at the system resolution).
#include <windows.h>

constexpr int DesignDpi = 96;

// A length designed at 96 pixels per inch, at dpi.
inline int Scale(int designed, int dpi) {
  return MulDiv(designed, dpi, DesignDpi);
}

// The resolution of the monitor nearest point.
int DpiOfMonitorNearest(POINT point);
// The resolution window is shown at.
int DpiOfWindow(HWND window);
// Lets the system scale the title bar and frame of a window being created
// (call while handling WM_NCCREATE).
void EnableNonClientScaling(HWND window);
// The window rectangle around a client area of the given size at dpi.
SIZE WindowSizeForClient(SIZE client, DWORD style, DWORD exStyle, int dpi);
