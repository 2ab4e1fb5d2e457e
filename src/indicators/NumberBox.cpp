/*
 * Keeps three things apart: the committed number, the text last shown for it and whatever the edit
 * holds now. Typed characters are filtered as they arrive; a commit then parses the edit's text if
 * it differs from the shown one. Setting, stepping and reformatting all end in RefreshDisplay and
 * Show, which rewrite the edit and announce a new text. The box's message handler looks after
 * layout, font, colours and loss of focus, the edit's after keys and characters.
 */
#include "NumberBox.h"

#include "NumberEntry.h"
#include "conversions/FormatSettings.h"
#include "win32/Dpi.h"
#include "win32/Gdi.h"
#include "win32/WindowText.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

constexpr int EditControlId = 1;

// The colours a box offers behind its digits.
constexpr std::wstring_view BoxColors[] = {L"clWindow", L"clBtnFace", L"clWhite"};

// Read at each use and not cached, so a changed setting counts from the next parse or display on.
wchar_t decimalSeparator() {
  return FormatSettings.DecimalSeparator;
}

int fontHeight(HWND window, HFONT font) {
  const WindowDC dc(window);
  // Declared after dc, so the old font is selected back before the device context is released.
  const SelectedObject selectFont(dc.Get(), font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc.Get(), &metrics);
  return metrics.tmHeight;
}

} // namespace

TNumberBox::TNumberBox(const wchar_t *windowClass) : windowClass_(windowClass) {}

void TNumberBox::SetValue(double value) {
  value_ = value;
  RefreshDisplay();
}

int TNumberBox::ValueAsInt() const {
  return indicators::RoundHalfEven(value_);
}

void TNumberBox::SetFormatStr(const std::wstring &pattern) {
  // Built first: if the pattern is refused, the exception leaves both the old pattern and its text
  // in place.
  pattern_ = indicators::NumberPattern(pattern);
  formatStr_ = pattern;
  RefreshDisplay();
}

void TNumberBox::SetColorDefault(const std::wstring &colorName) {
  if (std::find(std::begin(BoxColors), std::end(BoxColors), colorName) == std::end(BoxColors))
    throw std::invalid_argument("unknown number box colour");
  colorDefault_ = colorName;
  background_.SetColor(*TColor::Named(colorName));
  if (Handle() != nullptr)
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void TNumberBox::CommitEntry() {
  const std::wstring typed = Text();
  // Texts are compared, not numbers, because the display may be rounded. If 2.46 is shown as 2.5,
  // merely leaving the box must not turn the value into 2.5.
  if (typed == shown_)
    return; // nothing typed since the value was shown
  if (const auto entry = indicators::ParseEntry(typed, decimalSeparator()))
    value_ = *entry;
  RefreshDisplay();
  // Equal ends select nothing and put the caret after the last character; replacing the text would
  // leave it at the start.
  if (EditHandle() != nullptr)
    SendMessageW(EditHandle(), EM_SETSEL, shown_.size(), shown_.size());
}

void TNumberBox::RefreshDisplay() {
  Show(pattern_.Format(value_, decimalSeparator()));
}

std::wstring TNumberBox::Text() const {
  return EditHandle() != nullptr ? WindowText(EditHandle()) : shown_;
}

void TNumberBox::Show(const std::wstring &text) {
  // The announcement depends on the last shown text, the rewrite on what the edit holds. If 1.5 is
  // shown and 1.50 is typed and committed, the edit is put back to 1.5 but nothing is announced.
  const bool changed = text != shown_;
  // Stored before the notification, so a client that asks in response reads the new text.
  shown_ = text;
  if (EditHandle() != nullptr && WindowText(EditHandle()) != text)
    SetWindowTextW(EditHandle(), text.c_str());
  if (changed)
    NotifyAccessible(EVENT_OBJECT_VALUECHANGE);
}

TAccessibleFacts TNumberBox::AccessibleFacts(long /*child*/) const {
  TAccessibleFacts facts;
  facts.role = AccessibleRole();
  facts.name = Name;
  facts.state = WindowAccessibleState() | STATE_SYSTEM_FOCUSABLE;
  facts.value = shown_;
  // The focus sits in the edit and not in the box window, so the edit is the one to compare.
  if (EditHandle() != nullptr && GetFocus() == EditHandle())
    facts.state |= STATE_SYSTEM_FOCUSED;
  return facts;
}

void TNumberBox::Step(int direction) {
  // The step starts from what has been typed: with 5 committed, 8 typed and an increment of 1, a
  // step up gives 9.
  CommitEntry();
  const double next = value_ + direction * increment_;
  if (std::isfinite(next))
    value_ = next;
  RefreshDisplay();
}

bool TNumberBox::SetProperty(std::wstring_view name, const LayoutValue &value) {
  if (name == L"Value")
    SetValue(value.AsDouble());
  else if (name == L"Increment")
    SetIncrement(value.AsDouble());
  else if (name == L"FormatStr")
    SetFormatStr(value.AsText());
  else if (name == L"ColorDefault")
    SetColorDefault(value.AsIdentifier());
  else if (name == L"DigitsBool")
    digitsBool_ = value.AsInt();
  else if (name == L"DigitsHex")
    digitsHex_ = value.AsInt();
  else if (name == L"Options") {
    if (value.quoted || value.text != L"[]")
      throw std::invalid_argument("number box options are not supported");
  } else
    return TControl::SetProperty(name, value);
  return true;
}

void TNumberBox::CreateHandle(HWND parent, int dpi) {
  // WS_EX_CONTROLPARENT lets dialog navigation reach the edit inside.
  HWND box = CreatePaintedWindow(windowClass_, CS_HREDRAW | CS_VREDRAW, L"",
                                 WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                 WS_EX_CLIENTEDGE | WS_EX_CONTROLPARENT, parent, dpi);
  // Created with no size; the Layout call at the end gives the edit its place.
  HWND edit = CreateWindowExW(
      0, L"EDIT", shown_.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0,
      box, reinterpret_cast<HMENU>(EditControlId), GetModuleHandleW(nullptr), nullptr);
  if (edit == nullptr)
    throw CreationError("cannot create the edit of number box", Name);
  // Subclassed through the program's window procedure, not the
  // common-controls helper, which looks its data up in a window property at
  // every message, which some window managers answer slowly.
  edit_.SubclassHandle(edit);
  // If no property has been set yet, shown_ is still empty and the default value has never been
  // formatted.
  RefreshDisplay();
  Layout();
}

void TNumberBox::ChangeDpi(int dpi) {
  TControl::ChangeDpi(dpi);
  Layout();
}

RECT TNumberBox::ButtonColumn() const {
  RECT client{};
  GetClientRect(Handle(), &client);
  // The limit matters when the box is narrower than the column: with 16 pixel buttons a client
  // width of 100 gives 84 to 100, a width of 10 gives 0 to 10.
  client.left = std::max(client.left, client.right - ButtonColumnWidth());
  return client;
}

// The edit is one text line high, centred in the space left of the buttons.
void TNumberBox::Layout() {
  // Either window may be missing while the box is being built; CreateHandle lays out again once
  // both exist.
  if (Handle() == nullptr || EditHandle() == nullptr)
    return;
  RECT client{};
  GetClientRect(Handle(), &client);
  const int margin = Scale(1, Dpi());
  // In a client area of 100 by 21 with 16 pixel buttons, a margin of 1 and a 15 pixel font, width
  // is 83. The edit then lies at 1,3 and is 82 wide, which leaves one pixel free before the
  // buttons at 84.
  const int width = std::max(0, static_cast<int>(client.right) - ButtonColumnWidth() - margin);
  const int height = std::min(static_cast<int>(client.bottom), fontHeight(EditHandle(), font_));
  SetWindowPos(EditHandle(), nullptr, margin, (client.bottom - height) / 2, width - margin, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(Handle(), nullptr, TRUE);
}

// The edit's text on the box's colour.
LRESULT TNumberBox::ControlColor(HDC dc) {
  SetTextColor(dc, GetSysColor(IsWindowEnabled(Handle()) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  SetBkColor(dc, background_.Color().Rgb());
  // The brush remains the property of background_; the system only paints with it.
  return reinterpret_cast<LRESULT>(background_.Get());
}

void TNumberBox::Paint(HDC dc) {
  RECT client{};
  GetClientRect(Handle(), &client);
  FillRect(dc, &client, background_.Get()); // the edit is clipped out
  PaintButtons(dc);
}

LRESULT TNumberBox::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_SIZE:
    Layout();
    return 0;
  case WM_SETFONT:
    font_ = reinterpret_cast<HFONT>(wParam);
    if (EditHandle() != nullptr)
      SendMessageW(EditHandle(), WM_SETFONT, wParam, lParam);
    // The edit's height follows the font, so it must be placed again.
    Layout();
    return 0;
  case WM_GETFONT:
    return reinterpret_cast<LRESULT>(font_);
  case WM_GETTEXT:
  case WM_GETTEXTLENGTH:
    // The box's text is what its edit shows.
    if (EditHandle() != nullptr)
      return SendMessageW(EditHandle(), message, wParam, lParam);
    break;
  case WM_SETFOCUS:
    if (EditHandle() != nullptr)
      SetFocus(EditHandle());
    return 0;
  case WM_ENABLE:
    // Disabling the box does not change its child's own state, so the edit has to be told or it
    // would still look enabled.
    if (EditHandle() != nullptr)
      EnableWindow(EditHandle(), static_cast<BOOL>(wParam));
    InvalidateRect(Handle(), nullptr, FALSE);
    return 0;
  case WM_COMMAND:
    if (reinterpret_cast<HWND>(lParam) == EditHandle() && HIWORD(wParam) == EN_KILLFOCUS)
      CommitEntry();
    return 0;
  // A disabled edit asks with WM_CTLCOLORSTATIC instead of WM_CTLCOLOREDIT, so both get the box's
  // colours.
  case WM_CTLCOLOREDIT:
  case WM_CTLCOLORSTATIC:
    return ControlColor(reinterpret_cast<HDC>(wParam));
  default:
    break;
  }
  return TPaintedControl::HandleMessage(message, wParam, lParam);
}

LRESULT TNumberBox::HandleEditMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_GETOBJECT:
    // The edit is where the focus lands: it speaks for the whole box.
    if (AsksForClientObject(lParam) && Handle() != nullptr)
      return AnswerClientObject(wParam);
    break;
  case WM_GETDLGCODE: {
    LRESULT code = edit_.DefaultMessage(message, wParam, lParam);
    // Enter commits here rather than pressing a dialog's default button.
    const auto *msg = reinterpret_cast<const MSG *>(lParam);
    // lParam may be null when the query concerns no particular key. Only Enter is claimed; for
    // other keys the edit's own answer stands.
    if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
      code |= DLGC_WANTMESSAGE;
    return code;
  }
  case WM_KEYDOWN:
    if (wParam == VK_RETURN) {
      CommitEntry();
      return 0;
    }
    if (OnEditKey(wParam))
      return 0;
    break;
  case WM_CHAR:
    if (wParam == L'\r' || wParam == L'\n')
      return 0; // handled on WM_KEYDOWN; a single-line edit would beep
    // Characters below the space, such as Backspace or Ctrl+C, are commands to the edit and must
    // pass unchecked.
    if (wParam >= L' ' && !AcceptsTypedChar(static_cast<wchar_t>(wParam))) {
      MessageBeep(MB_OK);
      return 0;
    }
    break;
  default:
    break;
  }
  return edit_.DefaultMessage(message, wParam, lParam);
}

// The text as it would be with the selection replaced by c.
bool TNumberBox::AcceptsTypedChar(wchar_t c) const {
  DWORD start = 0, end = 0;
  SendMessageW(EditHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  std::wstring text = Text();
  // Keeps both positions inside the text, since replace throws for a start beyond its end.
  start = std::min<DWORD>(start, static_cast<DWORD>(text.size()));
  end = std::clamp<DWORD>(end, start, static_cast<DWORD>(text.size()));
  // With 12.5 in the edit and the two characters after the 1 selected, typing 7 tests 175.
  text.replace(start, end - start, 1, c);
  // A prefix is enough, because an entry still being typed need not parse yet; CommitEntry judges
  // the whole.
  return indicators::IsEntryPrefix(text, decimalSeparator());
}
