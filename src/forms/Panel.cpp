#include "Panel.h"

#include "WindowProc.h"

#include <stdexcept>

namespace {

const wchar_t *panelClass(WNDPROC windowProc) {
  static const ATOM atom = [windowProc] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"TessarinPanel";
    return RegisterClassExW(&windowClass);
  }();
  return MAKEINTATOM(atom);
}

} // namespace

TPanel::TPanel()
    : background_(TColor::System(COLOR_BTNFACE)), textColor_(TColor::System(COLOR_WINDOWTEXT)) {}

bool TPanel::SetProperty(std::wstring_view name, const LayoutValue &value) {
  if (name == L"Caption")
    caption_ = value.AsText();
  else if (name == L"Color")
    background_.SetColor(TColor::FromLayout(value));
  else if (name == L"Font.Color")
    textColor_ = TColor::FromLayout(value);
  else if (name == L"ParentBackground") {
    // The panel always paints its own colour; only "off" is supported.
    if (value.AsBool())
      throw std::invalid_argument("ParentBackground must be false");
  } else
    return TControl::SetProperty(name, value);
  return true;
}

void TPanel::CreateHandle(HWND parent, int dpi) {
  CreateChild(panelClass(&TPanel::windowProc), caption_, WS_VISIBLE | WS_CLIPCHILDREN,
              WS_EX_CONTROLPARENT, parent, dpi);
}

void TPanel::SetFont(HFONT font) {
  font_ = font;
  if (Handle() != nullptr)
    InvalidateRect(Handle(), nullptr, TRUE);
}

LRESULT CALLBACK TPanel::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *panel = static_cast<TPanel *>(FromHandle(window));
  if (panel == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  return GuardedDispatch([&] { return panel->handle(message, wParam, lParam); });
}

LRESULT TPanel::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (ForwardToChild(message, wParam, lParam, result))
    return result;
  switch (message) {
  case WM_ERASEBKGND: {
    RECT client;
    GetClientRect(Handle(), &client);
    FillRect(reinterpret_cast<HDC>(wParam), &client, background_.Get());
    return 1;
  }
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Handle(), &ps);
    paint(dc);
    EndPaint(Handle(), &ps);
    return 0;
  }
  case WM_PRINTCLIENT: {
    // Themed children draw their parent's background through this.
    HDC dc = reinterpret_cast<HDC>(wParam);
    RECT client;
    GetClientRect(Handle(), &client);
    FillRect(dc, &client, background_.Get());
    paint(dc);
    return 0;
  }
  case WM_CTLCOLORSTATIC:
  case WM_CTLCOLORBTN: {
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, textColor_.Rgb());
    SetBkColor(dc, background_.Color().Rgb());
    return reinterpret_cast<LRESULT>(background_.Get());
  }
  }
  return DefWindowProcW(Handle(), message, wParam, lParam);
}

void TPanel::paint(HDC dc) {
  RECT client;
  GetClientRect(Handle(), &client);
  DrawEdge(dc, &client, BDR_RAISEDINNER, BF_RECT);
  if (caption_.find_first_not_of(L' ') == std::wstring::npos)
    return;
  HGDIOBJ old = font_ != nullptr ? SelectObject(dc, font_) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, textColor_.Rgb());
  DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &client,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (old != nullptr)
    SelectObject(dc, old);
}
