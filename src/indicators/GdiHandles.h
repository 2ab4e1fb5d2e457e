#pragma once
// Owners for the device contexts and selections the indicator controls use
// while painting, so that every path gives each one back.
#include "forms/GdiObject.h"

#include <windows.h>

namespace indicators {

// Pens, brushes and bitmaps the control created and must delete.
using Brush = ::GdiObject<HBRUSH>;
using Pen = ::GdiObject<HPEN>;
using Bitmap = ::GdiObject<HBITMAP>;

// A memory device context compatible with another one.
class MemoryDC {
public:
  explicit MemoryDC(HDC compatibleWith) : dc_(CreateCompatibleDC(compatibleWith)) {}
  MemoryDC(const MemoryDC &) = delete;
  MemoryDC &operator=(const MemoryDC &) = delete;
  ~MemoryDC() {
    if (dc_ != nullptr)
      DeleteDC(dc_);
  }
  HDC Get() const { return dc_; }

private:
  HDC dc_;
};

// The device context of a window's client area, from GetDC.
class WindowDC {
public:
  explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
  WindowDC(const WindowDC &) = delete;
  WindowDC &operator=(const WindowDC &) = delete;
  ~WindowDC() {
    if (dc_ != nullptr)
      ReleaseDC(window_, dc_);
  }
  HDC Get() const { return dc_; }

private:
  HWND window_;
  HDC dc_;
};

// BeginPaint .. EndPaint.
class PaintScope {
public:
  explicit PaintScope(HWND window) : window_(window) { BeginPaint(window_, &paint_); }
  PaintScope(const PaintScope &) = delete;
  PaintScope &operator=(const PaintScope &) = delete;
  ~PaintScope() { EndPaint(window_, &paint_); }
  HDC Get() const { return paint_.hdc; }

private:
  HWND window_;
  PAINTSTRUCT paint_{};
};

// Selects an object into a device context and puts the previous one back.
class Selection {
public:
  Selection(HDC dc, HGDIOBJ object)
      : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
  Selection(const Selection &) = delete;
  Selection &operator=(const Selection &) = delete;
  ~Selection() {
    if (previous_ != nullptr)
      SelectObject(dc_, previous_);
  }

private:
  HDC dc_;
  HGDIOBJ previous_;
};

} // namespace indicators
