/*
 * Adds two arrow buttons to the shared number box and turns mouse, key and accessibility input
 * into steps of its value. Each of these ends in Step, which hands the base +1 or -1. Press
 * records the held arrow in pressed_, takes the capture and starts the timer; TrackPointer and
 * OnRepeatTimer act only while pressed_ is set, and StopRepeat clears it. Painting and the
 * accessible state both derive the pushed look from pressed_ and pointerOnPressed_.
 */
#include "AbNumSpin.h"

#include "win32/Dpi.h"
#include "win32/Gdi.h"

#include <windowsx.h>

#include <algorithm>

namespace {
constexpr UINT_PTR RepeatTimer = 1;
constexpr int ButtonWidth = 15; // pixels at 96 per inch
constexpr int GlyphWidth = 5;

// The arrows as a screen reader numbers them (CHILDID_SELF is the box).
constexpr long IncreaseChild = 1;
// Any id but IncreaseChild gives Down, CHILDID_SELF too, so a caller that may get the box itself
// must check first.
TAbNumSpin::TArrow arrowOfChild(long child) {
  return child == IncreaseChild ? TAbNumSpin::TArrow::Up : TAbNumSpin::TArrow::Down;
}
} // namespace

TAbNumSpin::TAbNumSpin() : TNumberBox(L"TAbNumSpin") {}

bool TAbNumSpin::SetProperty(std::wstring_view name, const LayoutValue &value) {
  if (name == L"Interval")
    SetInterval(value.AsInt());
  else if (name == L"StartDelay")
    SetStartDelay(value.AsInt());
  else
    return TNumberBox::SetProperty(name, value);
  return true;
}

int TAbNumSpin::ButtonColumnWidth() const {
  return Scale(ButtonWidth, Dpi());
}

RECT TAbNumSpin::ArrowRect(TArrow arrow) const {
  RECT column = ButtonColumn();
  // An odd row goes to Down: a column from 0 to 21 splits at 10. Row 10 is Down's alone, as
  // PtInRect leaves out the bottom edge.
  const LONG middle = (column.top + column.bottom) / 2;
  if (arrow == TArrow::Up)
    column.bottom = middle;
  else
    column.top = middle;
  return column;
}

std::optional<TAbNumSpin::TArrow> TAbNumSpin::ArrowAt(POINT at) const {
  for (TArrow arrow : {TArrow::Up, TArrow::Down}) {
    const RECT place = ArrowRect(arrow);
    if (PtInRect(&place, at))
      return arrow;
  }
  return std::nullopt;
}

void TAbNumSpin::PaintButtons(HDC dc) {
  for (TArrow arrow : {TArrow::Up, TArrow::Down}) {
    RECT place = ArrowRect(arrow);
    const bool pushed = pressed_ == arrow && pointerOnPressed_;
    DrawFrameControl(dc, &place, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    PaintArrowGlyph(dc, place, arrow, pushed);
  }
}

// A triangle that grows with the resolution, kept inside its button.
void TAbNumSpin::PaintArrowGlyph(HDC dc, const RECT &button, TArrow arrow, bool pushed) const {
  const int width = button.right - button.left, height = button.bottom - button.top;
  // An odd base puts the tip on its middle pixel, and the height term keeps tall within height - 2
  // until the floor of 3 applies. At 96 per inch a button 15 by 10 gives min(5, 11, 15) = 5 and
  // tall 3; one 4 high gives 3 and 2.
  const int base =
      std::max(3, std::min({Scale(GlyphWidth, Dpi()), width - 4, 2 * (height - 2) - 1})) | 1;
  const int tall = (base + 1) / 2;
  const int shift = pushed ? 1 : 0;
  const int left = button.left + (width - base) / 2 + shift;
  const int top = button.top + (height - tall) / 2 + shift;
  const int tip = arrow == TArrow::Up ? top : top + tall - 1;
  const int flat = arrow == TArrow::Up ? top + tall - 1 : top;
  const POINT corners[] = {{left, flat}, {left + base - 1, flat}, {left + base / 2, tip}};
  const COLORREF ink = GetSysColor(IsWindowEnabled(Handle()) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  // The stock DC brush and pen: nothing to create or delete.
  SelectedObject selectBrush(dc, GetStockObject(DC_BRUSH));
  SelectedObject selectPen(dc, GetStockObject(DC_PEN));
  SetDCBrushColor(dc, ink);
  SetDCPenColor(dc, ink);
  Polygon(dc, corners, 3);
}

bool TAbNumSpin::OnEditKey(WPARAM key) {
  if (key == VK_UP)
    Step(TArrow::Up);
  else if (key == VK_DOWN)
    Step(TArrow::Down);
  else
    return false;
  return true;
}

LRESULT TAbNumSpin::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
  case WM_LBUTTONDOWN:
    if (const auto arrow = ArrowAt(at))
      Press(*arrow);
    return 0;
  case WM_MOUSEMOVE:
    TrackPointer(at);
    return 0;
  case WM_LBUTTONUP:
    if (pressed_ && GetCapture() == Handle())
      ReleaseCapture(); // WM_CAPTURECHANGED stops the repeat
    // After the release above this finds pressed_ already empty and returns; it still ends a press
    // whose capture is elsewhere.
    StopRepeat();
    return 0;
  case WM_CAPTURECHANGED:
    StopRepeat();
    return 0;
  case WM_TIMER:
    if (wParam == RepeatTimer) {
      OnRepeatTimer();
      return 0;
    }
    break;
  default:
    break;
  }
  return TNumberBox::HandleMessage(message, wParam, lParam);
}

void TAbNumSpin::Press(TArrow arrow) {
  if (GetFocus() != EditHandle())
    SetFocus(EditHandle()); // the keys step the box just clicked
  pressed_ = arrow;
  pointerOnPressed_ = true;
  repeating_ = false;
  SetCapture(Handle());
  RedrawButtons();
  Step(arrow);
  SetTimer(Handle(), RepeatTimer, static_cast<UINT>(startDelay_), nullptr);
}

void TAbNumSpin::TrackPointer(POINT at) {
  if (!pressed_)
    return;
  // Off both arrows ArrowAt gives nullopt, which never equals the held arrow, so that counts as
  // off it, like the other arrow.
  const bool onPressed = ArrowAt(at) == pressed_;
  if (onPressed != pointerOnPressed_) {
    pointerOnPressed_ = onPressed;
    RedrawButtons();
  }
}

void TAbNumSpin::OnRepeatTimer() {
  // A tick can come with no press left: KillTimer leaves a queued WM_TIMER in place, and a capture
  // lost during Press's first step ends the press before its timer starts.
  if (!pressed_) {
    KillTimer(Handle(), RepeatTimer);
    return;
  }
  // The first tick ends the start delay; SetTimer with the same id replaces that timer with the
  // interval's.
  if (!repeating_) {
    repeating_ = true;
    SetTimer(Handle(), RepeatTimer, static_cast<UINT>(interval_), nullptr);
  }
  // The timer runs on while the pointer is away, so stepping resumes when it returns.
  if (pointerOnPressed_)
    Step(*pressed_);
}

void TAbNumSpin::StopRepeat() {
  if (!pressed_)
    return;
  KillTimer(Handle(), RepeatTimer);
  pressed_.reset();
  repeating_ = false;
  RedrawButtons();
}

void TAbNumSpin::Step(TArrow arrow) {
  TNumberBox::Step(arrow == TArrow::Up ? 1 : -1);
}

void TAbNumSpin::RedrawButtons() {
  const RECT column = ButtonColumn();
  InvalidateRect(Handle(), &column, FALSE);
}

TAccessibleFacts TAbNumSpin::AccessibleFacts(long child) const {
  if (child == CHILDID_SELF)
    return TNumberBox::AccessibleFacts(child);
  const TArrow arrow = arrowOfChild(child);
  const bool pushed = pressed_ == arrow && pointerOnPressed_;
  TAccessibleFacts facts;
  facts.role = ROLE_SYSTEM_PUSHBUTTON;
  facts.name = arrow == TArrow::Up ? L"Increase" : L"Decrease";
  facts.state = WindowAccessibleState() | (pushed ? STATE_SYSTEM_PRESSED : 0);
  facts.defaultAction = L"Press";
  return facts;
}

RECT TAbNumSpin::AccessibleChildRect(long child) const {
  return ArrowRect(arrowOfChild(child));
}

// One step, as the arrow key gives; the focus stays where it is.
void TAbNumSpin::RunAccessibleAction(long child) {
  // Leaves pressed_ and the timer alone, so nothing repeats.
  if (child != CHILDID_SELF && IsWindowEnabled(Handle()))
    Step(arrowOfChild(child));
}
