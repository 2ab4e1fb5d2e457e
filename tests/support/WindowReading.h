#pragma once
// Reading real windows, of this process or another: their class, place and
// text, and finding a process's shown windows and message boxes.
#include "win32/WindowText.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

std::wstring ClassOf(HWND window);
// The window's rectangle in its parent's client area.
RECT RectInParent(HWND window);
// The first shown top-level window of a process that matches, or nullptr.
HWND FindShownWindow(DWORD processId, const std::function<bool(HWND)> &matches);
// The visible message box (#32770) of a process, if one is open.
HWND FindMessageBox(DWORD processId);
