#pragma once
// A plain top-level window for the indicator tests: it answers its children's
// WM_CTLCOLORSTATIC with a panel green, passes WM_COMMAND notifications on to
// the child control, and holds an ordinary EDIT that can keep the focus.
#include "MessagePump.h"
#include "NotCopyable.h"
#include "ProcessCounters.h"
#include "forms/Control.h"
#include "win32/Dpi.h"
#include "win32/Gdi.h"
#include "win32/WindowText.h"

#include <windows.h>

#include <exception>
#include <functional>
#include <vector>

constexpr COLORREF PanelGreen = RGB(192, 220, 192);
constexpr COLORREF Lime = RGB(0, 255, 0);

class TestHost : NotCopyable {
public:
  explicit TestHost(int dpi = 96);
  ~TestHost();

  HWND Handle() const { return window_; }
  HWND FocusEdit() const { return focusEdit_; }
  int Dpi() const { return dpi_; }

  // Gives the control its designed place, creates its window and its font.
  void Place(TControl &control, int left, int top, int width, int height);

private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  int dpi_;
  BrushHandle green_{CreateSolidBrush(PanelGreen)};
  FontHandle font_;
  HWND window_ = nullptr;
  HWND focusEdit_ = nullptr;
};

// Errors the controls reported while a test ran (installed per test).
class RecordedControlErrors {
public:
  RecordedControlErrors();
  ~RecordedControlErrors();
  std::vector<std::exception_ptr> errors;
};

// The client area of a window as it paints itself into a memory bitmap.
class ClientSnapshot {
public:
  explicit ClientSnapshot(HWND window);
  COLORREF At(int x, int y) const;
  int Width() const { return width_; }
  int Height() const { return height_; }

private:
  int width_ = 0, height_ = 0;
  std::vector<COLORREF> pixels_;
};

// Sends a mouse message with a client position.
void SendMouse(HWND window, UINT message, POINT at, WPARAM keys = 0);
POINT CentreOf(const RECT &r);
