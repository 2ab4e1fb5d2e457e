#include "Label.h"

#include "win32/Gdi.h"

#include <algorithm>

void TLabel::SetCaption(const std::wstring &caption) {
  caption_ = caption;
  if (Handle() != nullptr) {
    SetWindowTextW(Handle(), caption_.c_str());
    AdjustBounds();
  }
}

bool TLabel::SetProperty(std::wstring_view name, const LayoutValue &value) {
  if (name == L"Caption")
    caption_ = value.AsText();
  else if (name == L"AutoSize")
    autoSize_ = value.AsBool();
  else
    return TControl::SetProperty(name, value);
  return true;
}

void TLabel::CreateHandle(HWND parent, int dpi) {
  // No prefix: an "&" in a caption is shown, not taken as an accelerator.
  CreateChild(L"STATIC", caption_, WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, parent, dpi);
  AdjustBounds();
}

void TLabel::ChangeDpi(int dpi) {
  TControl::ChangeDpi(dpi);
  AdjustBounds();
}

void TLabel::SetFont(HFONT font) {
  TControl::SetFont(font);
  AdjustBounds();
}

void TLabel::FormResized() {
  AdjustBounds();
}

void TLabel::AdjustBounds() {
  if (!autoSize_ || Handle() == nullptr)
    return;
  const RECT extent = MeasureCaption();
  Resize(SIZE{extent.right - extent.left, extent.bottom - extent.top});
}

RECT TLabel::MeasureCaption() const {
  const WindowDC dc(Handle());
  const auto font = reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0));
  const SelectedObject selectFont(dc.Get(), font);
  // An empty caption keeps the height of one line.
  const std::wstring measured = caption_.empty() ? L" " : caption_;
  RECT extent{0, 0, 0, 0};
  DrawTextW(dc.Get(), measured.c_str(), static_cast<int>(measured.size()), &extent,
            DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
  return extent;
}

// The window stops at the parent's right edge, where the text is cut off
// anyway, so a caption growing past it costs no more moving of windows.
// Only what the new size changes is redrawn: the label, and the part of the
// parent it no longer covers.
void TLabel::Resize(SIZE size) {
  HWND parent = GetParent(Handle());
  RECT old{};
  GetWindowRect(Handle(), &old);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT *>(&old), 2);
  RECT parentClient{};
  GetClientRect(parent, &parentClient);
  size.cx = std::min(size.cx, std::max(0L, parentClient.right - old.left));
  if (old.right - old.left == size.cx && old.bottom - old.top == size.cy)
    return;
  SetWindowPos(Handle(), nullptr, 0, 0, size.cx, size.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOCOPYBITS);
  InvalidateRect(Handle(), nullptr, TRUE);
  if (size.cx < old.right - old.left || size.cy < old.bottom - old.top)
    InvalidateRect(parent, &old, TRUE);
}
