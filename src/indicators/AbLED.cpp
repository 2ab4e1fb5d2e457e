#include "AbLED.h"

#include "win32/Dpi.h"
#include "win32/Gdi.h"
#include "win32/WindowText.h"

#include <windowsx.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

constexpr wchar_t ClassName[] = L"TAbLED";
constexpr int LampSize = 13; // pixels at 96 per inch
constexpr COLORREF LampOn = RGB(0, 255, 0);

template <class Enum>
Enum parseIdentifier(const LayoutValue &value, const wchar_t *known, Enum result,
                     const char *what) {
  if (value.AsIdentifier() != known)
    throw std::invalid_argument(std::string("unknown ") + what);
  return result;
}

} // namespace

void TAbLED::SetChecked(bool checked) {
  if (checked == checked_)
    return;
  checked_ = checked;
  Redraw();
  NotifyAccessible(EVENT_OBJECT_STATECHANGE);
}

std::wstring TAbLED::Caption() const {
  return Handle() != nullptr ? WindowText(Handle()) : caption_;
}

void TAbLED::SetCaption(const std::wstring &caption) {
  caption_ = caption;
  if (Handle() != nullptr)
    SetWindowTextW(Handle(), caption.c_str()); // WM_SETTEXT repaints
}

void TAbLED::SetSpacing(int spacing) {
  if (spacing == spacing_)
    return;
  spacing_ = spacing;
  Redraw();
}

bool TAbLED::SetProperty(std::wstring_view name, const LayoutValue &value) {
  if (name == L"Caption")
    SetCaption(value.AsText());
  else if (name == L"Checked")
    SetChecked(value.AsBool());
  else if (name == L"Spacing")
    SetSpacing(value.AsInt());
  else if (name == L"Flashing")
    flashing_ = value.AsBool();
  else if (name == L"Frequency")
    frequency_ = parseIdentifier(value, L"ff1Hz", TFlashFrequency::ff1Hz, "LED frequency");
  else if (name == L"StatusInt")
    statusInt_ = value.AsInt();
  else if (name == L"StatusBit")
    statusBit_ = value.AsInt();
  else if (name == L"GroupIndex")
    groupIndex_ = value.AsInt();
  else if (name == L"Mode")
    mode_ = parseIdentifier(value, L"mIndicator", TLEDMode::mIndicator, "LED mode");
  else if (name == L"LED_Position")
    position_ = parseIdentifier(value, L"lpLeft", TLEDPosition::lpLeft, "LED position");
  else
    return TControl::SetProperty(name, value);
  return true;
}

void TAbLED::CreateHandle(HWND parent, int dpi) {
  // CS_DBLCLKS turns the second press of a double click into WM_LBUTTONDBLCLK,
  // which is ignored: a double click is one click.
  CreatePaintedWindow(ClassName, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, caption_,
                      WS_VISIBLE | WS_CLIPSIBLINGS, 0, parent, dpi);
}

void TAbLED::ChangeDpi(int dpi) {
  TControl::ChangeDpi(dpi);
  Redraw();
}

RECT TAbLED::LampRect() const {
  RECT client{};
  if (Handle() != nullptr)
    GetClientRect(Handle(), &client);
  const int size = Scale(LampSize, Dpi());
  const int top = (client.bottom - size) / 2;
  return RECT{0, top, size, top + size};
}

LRESULT TAbLED::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_SETFONT:
    font_ = reinterpret_cast<HFONT>(wParam);
    if (LOWORD(lParam) != 0)
      Redraw();
    return 0;
  case WM_GETFONT:
    return reinterpret_cast<LRESULT>(font_);
  case WM_SETTEXT:
  case WM_ENABLE: {
    const LRESULT result = DefaultMessage(message, wParam, lParam);
    Redraw();
    return result;
  }
  case WM_LBUTTONDOWN:
    OnLeftButtonDown();
    return 0;
  case WM_LBUTTONDBLCLK:
    return 0; // the first press of the pair already gave the click
  case WM_LBUTTONUP:
    OnLeftButtonUp(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return 0;
  case WM_CAPTURECHANGED:
    pressed_ = false;
    return 0;
  case WM_CANCELMODE:
    if (pressed_)
      ReleaseCapture();
    return DefaultMessage(message, wParam, lParam);
  default:
    return TPaintedControl::HandleMessage(message, wParam, lParam);
  }
}

void TAbLED::OnLeftButtonDown() {
  // The capture sees the release even outside, where it must not click.
  pressed_ = true;
  SetCapture(Handle());
}

void TAbLED::OnLeftButtonUp(POINT at) {
  if (!pressed_)
    return;
  pressed_ = false;
  RECT client{};
  GetClientRect(Handle(), &client);
  if (GetCapture() == Handle())
    ReleaseCapture();
  // Released before the handler runs, so a message box it opens gets the mouse.
  if (PtInRect(&client, at) && mode_ == TLEDMode::mIndicator)
    Click();
}

TAccessibleFacts TAbLED::AccessibleFacts(long /*child*/) const {
  TAccessibleFacts facts;
  facts.role = ROLE_SYSTEM_CHECKBUTTON;
  facts.name = Caption();
  facts.state = WindowAccessibleState() | (checked_ ? STATE_SYSTEM_CHECKED : 0);
  // Only a bound click changes anything: without one the lamp just shows.
  if (OnClick)
    facts.defaultAction = L"Toggle";
  else
    facts.state |= STATE_SYSTEM_READONLY;
  return facts;
}

// The same road as a click released inside, which a disabled window never gets.
void TAbLED::RunAccessibleAction(long /*child*/) {
  if (IsWindowEnabled(Handle()) && mode_ == TLEDMode::mIndicator)
    Click();
}

void TAbLED::Redraw() {
  if (Handle() == nullptr)
    return;
  InvalidateRect(Handle(), nullptr, FALSE);
  UpdateWindow(Handle());
}

// Everything is drawn into a memory bitmap first, so the lamp does not flicker.
void TAbLED::Paint(HDC target) {
  RECT client{};
  GetClientRect(Handle(), &client);
  if (client.right <= 0 || client.bottom <= 0)
    return;
  MemoryDC memory(target);
  BitmapHandle bitmap(CreateCompatibleBitmap(target, client.right, client.bottom));
  if (memory.Get() == nullptr || bitmap.get() == nullptr)
    return; // out of GDI resources: nothing sensible to draw
  SelectedObject selectBitmap(memory.Get(), bitmap.get());
  PaintBackground(memory.Get(), client);
  PaintLamp(memory.Get());
  PaintCaption(memory.Get(), client);
  BitBlt(target, 0, 0, client.right, client.bottom, memory.Get(), 0, 0, SRCCOPY);
}

// The parent decides the background and the text colour, as it does for its
// static texts (a panel answers with its own colour).
void TAbLED::PaintBackground(HDC dc, const RECT &client) {
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(Handle()), WM_CTLCOLORSTATIC,
                                                     reinterpret_cast<WPARAM>(dc),
                                                     reinterpret_cast<LPARAM>(Handle())));
  FillRect(dc, &client, brush != nullptr ? brush : GetSysColorBrush(COLOR_BTNFACE));
}

void TAbLED::PaintLamp(HDC dc) {
  const RECT lamp = LampRect();
  BrushHandle fill(CreateSolidBrush(checked_ ? LampOn : GetSysColor(COLOR_BTNFACE)));
  // A dark rim keeps the lamp visible when it is off.
  PenHandle rim(CreatePen(PS_SOLID, std::max(1, Scale(1, Dpi())), GetSysColor(COLOR_3DDKSHADOW)));
  SelectedObject selectFill(dc, fill.get());
  SelectedObject selectRim(dc, rim.get());
  Ellipse(dc, lamp.left, lamp.top, lamp.right, lamp.bottom);
}

void TAbLED::PaintCaption(HDC dc, const RECT &client) {
  const std::wstring caption = Caption();
  if (caption.empty())
    return;
  if (!IsWindowEnabled(Handle()))
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  RECT text = client;
  text.left = LampRect().right + Scale(spacing_, Dpi());
  SelectedObject selectFont(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
