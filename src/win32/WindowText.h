#pragma once
// A window's text, whatever its length.
#include <windows.h>

#include <string>

std::wstring WindowText(HWND window);
