#include "NumberBox.h"

#include "ControlErrors.h"
#include "NumberEntry.h"
#include "conversions/FormatSettings.h"
#include "forms/WindowTie.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

constexpr int EditControlId = 1;

struct NamedColor {
  const wchar_t *name;
  int systemIndex; // -1: rgb
  COLORREF rgb;
};
constexpr NamedColor KnownColors[] = {
    {L"clWindow", COLOR_WINDOW, 0},
    {L"clBtnFace", COLOR_BTNFACE, 0},
    {L"clWhite", -1, RGB(255, 255, 255)},
};

wchar_t DecimalSeparator() {
  return FormatSettings.DecimalSeparator;
}

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

int FontHeight(HWND window, HFONT font) {
  indicators::WindowDC dc(window);
  indicators::Selection selectFont(dc.Get(), font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc.Get(), &metrics);
  return metrics.tmHeight;
}

} // namespace

TNumberBox::TNumberBox(const wchar_t *windowClass) : windowClass_(windowClass) {}

TNumberBox::~TNumberBox() {
  // The edit calls back into this object; the base destroys the windows later.
  ReleaseEdit();
}

void TNumberBox::SetValue(double value) {
  value_ = value;
  RefreshDisplay();
}

int TNumberBox::ValueAsInt() const {
  return indicators::RoundHalfEven(value_);
}

void TNumberBox::SetFormatStr(const std::wstring &pattern) {
  pattern_ = indicators::NumberPattern(pattern);
  formatStr_ = pattern;
  RefreshDisplay();
}

void TNumberBox::SetColorDefault(const std::wstring &colorName) {
  for (const NamedColor &color : KnownColors) {
    if (colorName != color.name)
      continue;
    colorDefault_ = colorName;
    systemColor_ = color.systemIndex;
    fixedColor_ = color.rgb;
    fixedBrush_.reset(color.systemIndex < 0 ? CreateSolidBrush(color.rgb) : nullptr);
    if (Handle() != nullptr)
      RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    return;
  }
  throw std::invalid_argument("unknown number box colour");
}

void TNumberBox::CommitEntry() {
  const std::wstring typed = Text();
  if (typed == shown_)
    return; // nothing typed since the value was shown
  if (const auto entry = indicators::ParseEntry(typed, DecimalSeparator()))
    value_ = *entry;
  RefreshDisplay();
  if (edit_ != nullptr)
    SendMessageW(edit_, EM_SETSEL, shown_.size(), shown_.size());
}

void TNumberBox::RefreshDisplay() {
  Show(pattern_.Format(value_, DecimalSeparator()));
}

std::wstring TNumberBox::Text() const {
  return edit_ != nullptr ? WindowText(edit_) : shown_;
}

void TNumberBox::Show(const std::wstring &text) {
  shown_ = text;
  if (edit_ != nullptr && WindowText(edit_) != text)
    SetWindowTextW(edit_, text.c_str());
}

void TNumberBox::Step(int direction) {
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
  edit_ = CreateWindowExW(
      0, L"EDIT", shown_.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0,
      box, reinterpret_cast<HMENU>(EditControlId), GetModuleHandleW(nullptr), nullptr);
  if (edit_ == nullptr)
    throw std::runtime_error("cannot create the edit of a number box");
  // Subclassed by hand: the common-controls helper looks its data up in a
  // window property at every message, which some window managers answer
  // slowly.
  TieWindow(edit_, this);
  editDefault_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TNumberBox::EditProc)));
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
  client.left = std::max(client.left, client.right - ButtonColumnWidth());
  return client;
}

// The edit is one text line high, centred in the space left of the buttons.
void TNumberBox::Layout() {
  if (Handle() == nullptr || edit_ == nullptr)
    return;
  RECT client{};
  GetClientRect(Handle(), &client);
  const int margin = MulDiv(1, Dpi(), 96);
  const int width = std::max(0, static_cast<int>(client.right) - ButtonColumnWidth() - margin);
  const int height = std::min(static_cast<int>(client.bottom), FontHeight(edit_, font_));
  SetWindowPos(edit_, nullptr, margin, (client.bottom - height) / 2, width - margin, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(Handle(), nullptr, TRUE);
}

HBRUSH TNumberBox::BackgroundBrush() const {
  return systemColor_ >= 0 ? GetSysColorBrush(systemColor_) : fixedBrush_.get();
}

COLORREF TNumberBox::BackgroundColor() const {
  return systemColor_ >= 0 ? GetSysColor(systemColor_) : fixedColor_;
}

void TNumberBox::Paint(HDC dc) {
  RECT client{};
  GetClientRect(Handle(), &client);
  FillRect(dc, &client, BackgroundBrush()); // the edit is clipped out
  PaintButtons(dc);
}

LRESULT TNumberBox::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_SIZE:
    Layout();
    return 0;
  case WM_SETFONT:
    font_ = reinterpret_cast<HFONT>(wParam);
    if (edit_ != nullptr)
      SendMessageW(edit_, WM_SETFONT, wParam, lParam);
    Layout();
    return 0;
  case WM_GETFONT:
    return reinterpret_cast<LRESULT>(font_);
  case WM_GETTEXT:
  case WM_GETTEXTLENGTH:
    // The box's text is what its edit shows.
    if (edit_ != nullptr)
      return SendMessageW(edit_, message, wParam, lParam);
    break;
  case WM_SETFOCUS:
    if (edit_ != nullptr)
      SetFocus(edit_);
    return 0;
  case WM_ENABLE:
    if (edit_ != nullptr)
      EnableWindow(edit_, static_cast<BOOL>(wParam));
    InvalidateRect(Handle(), nullptr, FALSE);
    return 0;
  case WM_COMMAND:
    if (reinterpret_cast<HWND>(lParam) == edit_ && HIWORD(wParam) == EN_KILLFOCUS)
      CommitEntry();
    return 0;
  case WM_CTLCOLOREDIT:
  case WM_CTLCOLORSTATIC: {
    const auto dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(Handle()) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SetBkColor(dc, BackgroundColor());
    return reinterpret_cast<LRESULT>(BackgroundBrush());
  }
  default:
    break;
  }
  return TPaintedControl::HandleMessage(message, wParam, lParam);
}

LRESULT CALLBACK TNumberBox::EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *box = dynamic_cast<TNumberBox *>(TiedObject(edit));
  if (box == nullptr) {
    const auto classProc = reinterpret_cast<WNDPROC>(GetClassLongPtrW(edit, GCLP_WNDPROC));
    return CallWindowProcW(classProc, edit, message, wParam, lParam);
  }
  return indicators::GuardMessage([&] { return box->HandleEditMessage(message, wParam, lParam); },
                                  [&] { return box->EditDefault(message, wParam, lParam); });
}

LRESULT TNumberBox::EditDefault(UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(editDefault_, edit_, message, wParam, lParam);
}

// Gives the edit back its own procedure.
void TNumberBox::ReleaseEdit() {
  if (edit_ == nullptr)
    return;
  if (IsWindow(edit_))
    SetWindowLongPtrW(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editDefault_));
  UntieWindow(edit_);
  edit_ = nullptr;
}

LRESULT TNumberBox::HandleEditMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_GETDLGCODE: {
    LRESULT code = EditDefault(message, wParam, lParam);
    // Enter commits here rather than pressing a dialog's default button.
    const auto *msg = reinterpret_cast<const MSG *>(lParam);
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
    if (wParam >= L' ' && !AcceptsTypedChar(static_cast<wchar_t>(wParam))) {
      MessageBeep(MB_OK);
      return 0;
    }
    break;
  case WM_NCDESTROY: {
    const WNDPROC editDefault = editDefault_;
    HWND edit = edit_;
    ReleaseEdit();
    return CallWindowProcW(editDefault, edit, message, wParam, lParam);
  }
  default:
    break;
  }
  return EditDefault(message, wParam, lParam);
}

// The text as it would be with the selection replaced by c.
bool TNumberBox::AcceptsTypedChar(wchar_t c) const {
  DWORD start = 0, end = 0;
  SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  std::wstring text = Text();
  start = std::min<DWORD>(start, static_cast<DWORD>(text.size()));
  end = std::clamp<DWORD>(end, start, static_cast<DWORD>(text.size()));
  text.replace(start, end - start, 1, c);
  return indicators::IsEntryPrefix(text, DecimalSeparator());
}
