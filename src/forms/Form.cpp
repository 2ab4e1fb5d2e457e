/*
 * Turns a parsed layout into a top-level window with child controls, then keeps fonts, sizes and
 * focus right as messages arrive. LoadLayout fixes the order: form properties first, since the
 * window and the font are made from them, then the window, the controls in record order, the tab
 * order and a check of the bound fields. Afterwards HandleMessage passes changes of resolution,
 * size and settings on to the controls. Designed sizes stay at 96 pixels per inch and are scaled
 * by dpi_; the controls share font_, which must outlast their use of it.
 */
#include "Form.h"

#include "Application.h"
#include "Layout.h"
#include "conversions/FormatSettings.h"
#include "conversions/Platform.h"
#include "win32/Dpi.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

// WS_CLIPCHILDREN keeps the form's own painting from drawing over its controls.
constexpr DWORD FormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// Lets the dialog manager step into the window's children when Tab moves the focus.
constexpr DWORD FormExStyle = WS_EX_CONTROLPARENT;

// Font.Style: a set such as [] or [fsBold,fsItalic].
std::vector<std::wstring> setMembers(const LayoutValue &value) {
  const std::wstring &text = value.AsIdentifier();
  if (text.size() < 2 || text.front() != L'[' || text.back() != L']')
    throw std::invalid_argument("not a set");
  std::vector<std::wstring> members;
  std::wstring current;
  for (wchar_t c : text.substr(1, text.size() - 2)) {
    if (c == L',') {
      members.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  // A comma calls for another member, so "[fsBold,]" yields fsBold and an empty name, which
  // ApplyProperties rejects as an unknown style, while "[]" yields no members.
  if (!current.empty() || !members.empty())
    members.push_back(current);
  return members;
}

// The first control that Tab reaches inside parent, as the dialog manager
// walks it: children in z-order, into containers.
HWND firstTabStop(HWND parent) {
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    // A hidden or disabled container is skipped with all it holds. IsWindowVisible also looks at
    // the ancestors, so a form not yet shown has no tab stop here.
    if (!IsWindowVisible(child) || !IsWindowEnabled(child))
      continue;
    if (GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP)
      return child;
    // If nothing inside the container can take the focus, the walk goes on with its next sibling.
    if (GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT)
      if (HWND inner = firstTabStop(child))
        return inner;
  }
  return nullptr;
}

} // namespace

TForm::TForm() = default;

TForm::~TForm() {
  // Children first, while the window they sit in still exists; the base
  // destroys the form's window after.
  controls_.clear();
}

// While a layout loads, this finds only the controls already created, which is why a container's
// record must precede those of its children.
TControl *TForm::FindControl(std::wstring_view name) const {
  for (const auto &control : controls_)
    if (control->Name == name)
      return control.get();
  return nullptr;
}

void TForm::Show(int showCommand) {
  ShowWindow(Handle(), showCommand);
  UpdateWindow(Handle());
}

void TForm::Close() {
  // Sent, not posted: WM_CLOSE has been handled when this returns, so the window may already be
  // gone.
  SendMessageW(Handle(), WM_CLOSE, 0, 0);
}

TForm *TForm::FromHandle(HWND window) {
  // The cast gives nullptr for a window that belongs to a control and not to a form.
  return dynamic_cast<TForm *>(TWindowObject::FromHandle(window));
}

void TForm::LoadLayout(std::string_view layout, const TLayoutBindings &bindings) {
  // The whole text is parsed before any window is made, so a syntax error leaves nothing half
  // built.
  const LayoutDocument document = ParseLayout(layout);
  ApplyProperties(document.form);
  CreateFormWindow();
  for (const LayoutRecord &record : document.controls)
    CreateControl(record, bindings);
  OrderForTabbing();
  // CreateControl refuses a control without a field; this is the reverse check, for a field
  // without a control. No line is at fault, so the error names the last control's line, or the
  // form's if there are no controls.
  for (const auto &[field, setter] : bindings.Fields())
    if (FindControl(field) == nullptr)
      throw ELayoutError(document.controls.empty() ? document.form.line
                                                   : document.controls.back().line,
                         L"the layout has no control for the field " + field);
}

void TForm::ApplyProperties(const LayoutRecord &record) {
  name_ = record.name;
  for (const LayoutProperty &property : record.properties) {
    const std::wstring &name = property.name;
    const LayoutValue &value = property.value;
    // The value conversions know nothing of lines, so their invalid_argument is caught below and
    // rethrown with the property's name and line.
    try {
      if (name == L"Caption")
        caption_ = value.AsText();
      else if (name == L"ClientWidth")
        designClient_.cx = value.AsInt();
      else if (name == L"ClientHeight")
        designClient_.cy = value.AsInt();
      else if (name == L"Left")
        designPosition_.x = value.AsInt();
      else if (name == L"Top")
        designPosition_.y = value.AsInt();
      else if (name == L"DefaultPosition")
        defaultPosition_ = value.AsBool();
      else if (name == L"Color")
        surface_.Background.SetColor(TColor::FromLayout(value));
      else if (name == L"Font.Name")
        fontName_ = value.AsText();
      else if (name == L"Font.Height")
        fontHeight_ = value.AsInt();
      else if (name == L"Font.Color")
        surface_.TextColor = TColor::FromLayout(value);
      else if (name == L"Font.Charset") {
        // Only checked, not stored: fontCharset_ already holds DEFAULT_CHARSET.
        if (value.AsIdentifier() != L"DEFAULT_CHARSET")
          throw std::invalid_argument("only DEFAULT_CHARSET is known");
      } else if (name == L"Font.Style") {
        for (const std::wstring &style : setMembers(value)) {
          if (style == L"fsBold")
            fontWeight_ = FW_BOLD;
          else if (style == L"fsItalic")
            fontItalic_ = true;
          else if (style == L"fsUnderline")
            fontUnderline_ = true;
          else if (style == L"fsStrikeOut")
            fontStrikeOut_ = true;
          else
            throw std::invalid_argument("unknown font style");
        }
      } else if (name == L"PixelsPerInch") {
        if (value.AsInt() != DesignDpi)
          throw std::invalid_argument("layouts are designed at 96 pixels per inch");
      } else
        throw ELayoutError(property.line, L"unknown form property " + name);
    } catch (const std::invalid_argument &error) {
      throw ELayoutError(property.line, name + L": " + DecodeAnsi(error.what()));
    }
  }
}

void TForm::CreateFormWindow() {
  // The layout's own position only picks the monitor, whose resolution the
  // window is made for; the system chooses where it opens.
  dpi_ = DpiOfMonitorNearest(designPosition_);
  font_ = MakeFont(dpi_);
  // CreateWindowExW wants the outer size, so the client size is scaled first and the frame is then
  // worked out for the same styles and resolution. A ClientWidth of 400 becomes 600 at 144 pixels
  // per inch, before the frame.
  const SIZE client{Scale(designClient_.cx, dpi_), Scale(designClient_.cy, dpi_)};
  const SIZE outer = WindowSizeForClient(client, FormStyle, FormExStyle, dpi_);
  const int x = defaultPosition_ ? CW_USEDEFAULT : Scale(designPosition_.x, dpi_);
  const int y = defaultPosition_ ? CW_USEDEFAULT : Scale(designPosition_.y, dpi_);
  const wchar_t *windowClass = ProgramWindowClass(L"TessarinForm", 0, L"MAINICON");
  // The window is tied to the form from its first message on.
  if (CreateWindowExW(FormExStyle, windowClass, caption_.c_str(), FormStyle, x, y, outer.cx,
                      outer.cy, nullptr, nullptr, GetModuleHandleW(nullptr),
                      CreationParameter()) == nullptr)
    throw CreationError("cannot create the window of form", name_);
}

void TForm::CreateControl(const LayoutRecord &record, const TLayoutBindings &bindings) {
  const TLayoutBindings::Factory *factory = bindings.FindKind(record.kind);
  if (factory == nullptr)
    throw ELayoutError(record.line, L"unknown control kind " + record.kind);
  HWND parent = ParentHandle(record);
  std::unique_ptr<TControl> control = (*factory)();
  control->Name = record.name;
  // Properties are applied in stored order. The parser puts the kind's defaults ahead of the
  // record's own, so the record's own value is set last.
  for (const LayoutProperty &property : record.properties) {
    if (property.name == L"OnClick") {
      // OnClick is settled here because handlers are known by name only to the bindings. The name
      // must be a bare word; a quoted one is refused.
      const TNotifyEvent *handler = bindings.FindHandler(property.value.text);
      if (property.value.quoted || handler == nullptr)
        throw ELayoutError(property.line, L"the form has no handler " + property.value.text);
      control->OnClick = *handler;
      continue;
    }
    bool known = false;
    try {
      // False means the kind lacks the property, an exception means the value does not suit it;
      // both end as an error at the property's line.
      known = control->SetProperty(property.name, property.value);
    } catch (const std::exception &error) {
      throw ELayoutError(property.line, property.name + L": " + DecodeAnsi(error.what()));
    }
    if (!known)
      throw ELayoutError(property.line,
                         L"unknown property " + property.name + L" of " + record.kind);
  }
  const TLayoutBindings::FieldSetter *field = bindings.FindField(record.name);
  if (field == nullptr)
    throw ELayoutError(record.line, L"the form has no field " + record.name);
  // The field receives a plain pointer; ownership goes to controls_ below.
  if (!(*field)(control.get()))
    throw ELayoutError(record.line,
                       L"the field " + record.name + L" does not hold a " + record.kind);
  // Taken before the move, which leaves the unique_ptr empty. The form owns the control before its
  // window is created, and the font comes last because it is meant for that window.
  TControl *created = control.get();
  controls_.push_back(std::move(control));
  created->CreateHandle(parent, dpi_);
  created->SetFont(font_.get());
}

HWND TForm::ParentHandle(const LayoutRecord &record) const {
  // The form's own name stands for the form's window; any other parent has to be a container
  // created earlier.
  if (record.parent == name_)
    return Handle();
  const TControl *parent = FindControl(record.parent);
  if (parent == nullptr || !parent->IsContainer())
    throw ELayoutError(record.line, L"no container " + record.parent + L" before " + record.name);
  return parent->Handle();
}

void TForm::OrderForTabbing() {
  // The dialog manager tabs through siblings in z-order: within each parent,
  // controls that take the focus come first, in their stored order, the
  // rest after them as created.
  std::vector<TControl *> ordered;
  for (const auto &control : controls_)
    ordered.push_back(control.get());
  // The sort must be stable so that equal or negative TabOrder values keep creation order.
  // Controls with TabOrder 2, -1 and 0 come out as 0, 2, -1.
  std::stable_sort(ordered.begin(), ordered.end(), [](const TControl *a, const TControl *b) {
    const bool aTabs = a->TabOrder >= 0, bTabs = b->TabOrder >= 0;
    if (aTabs != bTabs)
      return aTabs;
    return aTabs && a->TabOrder < b->TabOrder;
  });
  // Each control goes below all its siblings in turn, so the first in the list ends up highest and
  // Tab reaches it first.
  for (TControl *control : ordered)
    SetWindowPos(control->Handle(), HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
}

FontHandle TForm::MakeFont(int dpi) const {
  // A negative height, such as the default -11, asks for the height of the characters and not of
  // the whole line cell.
  HFONT font =
      CreateFontW(Scale(fontHeight_, dpi), 0, 0, 0, fontWeight_, fontItalic_, fontUnderline_,
                  fontStrikeOut_, fontCharset_, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                  DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, fontName_.c_str());
  if (font == nullptr)
    throw std::runtime_error("cannot create the form's font");
  return FontHandle(font);
}

void TForm::ChangeDpi(int dpi, const RECT &suggested) {
  // Holds back painting while the controls change one by one; the full redraw at the end makes up
  // for it, frame included.
  SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
  // A new font made for the resolution, not the old one stretched; the old
  // one goes only once no control uses it.
  FontHandle font = MakeFont(dpi);
  dpi_ = dpi;
  for (const auto &control : controls_) {
    control->SetFont(font.get());
    control->ChangeDpi(dpi);
  }
  font_ = std::move(font);
  // The window is resized after its controls. If its size changes, WM_SIZE leads to FormResized,
  // where an auto-sized label measures itself again against the new right edge.
  SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
  RedrawWindow(Handle(), nullptr, nullptr,
               RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Focus goes back to the control that had it when the form was deactivated.
void TForm::OnActivate(WPARAM wParam) {
  if (LOWORD(wParam) == WA_INACTIVE) {
    // When the focus is on no child of this form, the control remembered earlier is kept.
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(Handle(), focus))
      lastFocus_ = focus;
  } else if (!HIWORD(wParam)) {
    // A nonzero high word means the form is minimized, and then the focus is left alone.
    RestoreFocus();
  }
}

void TForm::RestoreFocus() {
  // IsChild rejects a remembered window that has since been destroyed; the first tab stop then
  // takes its place.
  HWND target =
      lastFocus_ != nullptr && IsChild(Handle(), lastFocus_) ? lastFocus_ : firstTabStop(Handle());
  if (target != nullptr)
    SetFocus(target);
}

// The children's windows are gone by now (the form's goes after this).
void TForm::ForgetChildren() {
  for (const auto &control : controls_)
    control->ForgetHandle();
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // The surface goes first; a message it answers reaches neither the switch nor the default
  // handling.
  if (surface_.Answer(Handle(), message, wParam, lParam, result))
    return result;
  switch (message) {
  case WM_NCCREATE:
    EnableNonClientScaling(Handle());
    break;
  case WM_ACTIVATE:
    // Returning without the default handling matters: that would set the focus to the form itself.
    OnActivate(wParam);
    return 0;
  case WM_SETFOCUS:
    // The form keeps no focus for itself while a child can take it.
    RestoreFocus();
    return 0;
  case WM_DPICHANGED:
    // Both words of wParam carry the same new resolution; lParam points to the window rectangle
    // the system suggests for it.
    ChangeDpi(HIWORD(wParam), *reinterpret_cast<const RECT *>(lParam));
    return 0;
  case WM_SIZE:
    // The first WM_SIZE comes while the window is being created, when this list is still empty.
    for (const auto &control : controls_)
      control->FormResized();
    break;
  case WM_SETTINGCHANGE:
    // Read before the controls are told, so that they can format with the new settings.
    ReadFormatSettingsFromLocale();
    for (const auto &control : controls_)
      control->SettingsChanged();
    break;
  case WM_DESTROY:
    // Only the main form's end stops the message loop; other forms close without ending the
    // program.
    if (Application.MainForm() == this)
      PostQuitMessage(0);
    break;
  case WM_NCDESTROY:
    ForgetChildren();
    break;
  }
  return DefaultMessage(message, wParam, lParam);
}
