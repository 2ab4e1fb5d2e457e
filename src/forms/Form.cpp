#include "Form.h"

#include "Application.h"
#include "Dpi.h"
#include "Layout.h"
#include "WindowProc.h"
#include "WindowTie.h"
#include "conversions/FormatSettings.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

constexpr DWORD FormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD FormExStyle = WS_EX_CONTROLPARENT;

const wchar_t *formClass(WNDPROC windowProc) {
  static const ATOM atom = [windowProc] {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIconW(instance, L"MAINICON");
    windowClass.hIconSm = static_cast<HICON>(
        LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                   GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR | LR_SHARED));
    windowClass.lpszClassName = L"TessarinForm";
    return RegisterClassExW(&windowClass);
  }();
  return MAKEINTATOM(atom);
}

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
  if (!current.empty() || !members.empty())
    members.push_back(current);
  return members;
}

// The first control that Tab reaches inside parent, as the dialog manager
// walks it: children in z-order, into containers.
HWND firstTabStop(HWND parent) {
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child) || !IsWindowEnabled(child))
      continue;
    if (GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP)
      return child;
    if (GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT)
      if (HWND inner = firstTabStop(child))
        return inner;
  }
  return nullptr;
}

} // namespace

TForm::TForm()
    : background_(TColor::System(COLOR_BTNFACE)), fontColor_(TColor::System(COLOR_WINDOWTEXT)) {}

TForm::~TForm() {
  // Children first, while the window they sit in still exists.
  controls_.clear();
  if (handle_ != nullptr) {
    UntieWindow(handle_);
    if (IsWindow(handle_))
      DestroyWindow(handle_);
  }
}

TControl *TForm::FindControl(std::wstring_view name) const {
  for (const auto &control : controls_)
    if (control->Name == name)
      return control.get();
  return nullptr;
}

void TForm::Show(int showCommand) {
  ShowWindow(handle_, showCommand);
  UpdateWindow(handle_);
}

void TForm::Close() {
  SendMessageW(handle_, WM_CLOSE, 0, 0);
}

TForm *TForm::FromHandle(HWND window) {
  return dynamic_cast<TForm *>(TiedObject(window));
}

void TForm::LoadLayout(std::string_view layout, const TLayoutBindings &bindings) {
  const LayoutDocument document = ParseLayout(layout);
  applyProperties(document.form);
  createWindow();
  for (const LayoutRecord &record : document.controls)
    createControl(record, bindings);
  orderForTabbing();
  for (const auto &[field, setter] : bindings.Fields())
    if (FindControl(field) == nullptr)
      throw ELayoutError(document.controls.empty() ? document.form.line
                                                   : document.controls.back().line,
                         L"the layout has no control for the field " + field);
}

void TForm::applyProperties(const LayoutRecord &record) {
  name_ = record.name;
  for (const LayoutProperty &property : record.properties) {
    const std::wstring &name = property.name;
    const LayoutValue &value = property.value;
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
        background_.SetColor(TColor::FromLayout(value));
      else if (name == L"Font.Name")
        fontName_ = value.AsText();
      else if (name == L"Font.Height")
        fontHeight_ = value.AsInt();
      else if (name == L"Font.Color")
        fontColor_ = TColor::FromLayout(value);
      else if (name == L"Font.Charset") {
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
      const std::string what = error.what();
      throw ELayoutError(property.line, name + L": " + std::wstring(what.begin(), what.end()));
    }
  }
}

void TForm::createWindow() {
  // The layout's own position only picks the monitor, whose resolution the
  // window is made for; the system chooses where it opens.
  dpi_ = DpiOfMonitorNearest(designPosition_);
  font_ = makeFont(dpi_);
  const SIZE client{Scale(designClient_.cx, dpi_), Scale(designClient_.cy, dpi_)};
  const SIZE outer = WindowSizeForClient(client, FormStyle, FormExStyle, dpi_);
  const int x = defaultPosition_ ? CW_USEDEFAULT : Scale(designPosition_.x, dpi_);
  const int y = defaultPosition_ ? CW_USEDEFAULT : Scale(designPosition_.y, dpi_);
  handle_ =
      CreateWindowExW(FormExStyle, formClass(&TForm::windowProc), caption_.c_str(), FormStyle, x, y,
                      outer.cx, outer.cy, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (handle_ == nullptr)
    throw std::runtime_error("cannot create the form's window");
}

void TForm::createControl(const LayoutRecord &record, const TLayoutBindings &bindings) {
  const TLayoutBindings::Factory *factory = bindings.FindKind(record.kind);
  if (factory == nullptr)
    throw ELayoutError(record.line, L"unknown control kind " + record.kind);
  HWND parent = parentHandle(record);
  std::unique_ptr<TControl> control = (*factory)();
  control->Name = record.name;
  for (const LayoutProperty &property : record.properties) {
    if (property.name == L"OnClick") {
      const TNotifyEvent *handler = bindings.FindHandler(property.value.text);
      if (property.value.quoted || handler == nullptr)
        throw ELayoutError(property.line, L"the form has no handler " + property.value.text);
      control->OnClick = *handler;
      continue;
    }
    bool known = false;
    try {
      known = control->SetProperty(property.name, property.value);
    } catch (const std::exception &error) {
      const std::string what = error.what();
      throw ELayoutError(property.line,
                         property.name + L": " + std::wstring(what.begin(), what.end()));
    }
    if (!known)
      throw ELayoutError(property.line,
                         L"unknown property " + property.name + L" of " + record.kind);
  }
  const TLayoutBindings::FieldSetter *field = bindings.FindField(record.name);
  if (field == nullptr)
    throw ELayoutError(record.line, L"the form has no field " + record.name);
  if (!(*field)(control.get()))
    throw ELayoutError(record.line,
                       L"the field " + record.name + L" does not hold a " + record.kind);
  TControl *created = control.get();
  controls_.push_back(std::move(control));
  created->CreateHandle(parent, dpi_);
  created->SetFont(font_.get());
}

HWND TForm::parentHandle(const LayoutRecord &record) const {
  if (record.parent == name_)
    return handle_;
  const TControl *parent = FindControl(record.parent);
  if (parent == nullptr || !parent->IsContainer())
    throw ELayoutError(record.line, L"no container " + record.parent + L" before " + record.name);
  return parent->Handle();
}

void TForm::orderForTabbing() {
  // The dialog manager tabs through siblings in z-order: within each parent,
  // controls that take the focus come first, in their stored order, the
  // rest after them as created.
  std::vector<TControl *> ordered;
  for (const auto &control : controls_)
    ordered.push_back(control.get());
  std::stable_sort(ordered.begin(), ordered.end(), [](const TControl *a, const TControl *b) {
    const bool aTabs = a->TabOrder >= 0, bTabs = b->TabOrder >= 0;
    if (aTabs != bTabs)
      return aTabs;
    return aTabs && a->TabOrder < b->TabOrder;
  });
  for (TControl *control : ordered)
    SetWindowPos(control->Handle(), HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
}

FontHandle TForm::makeFont(int dpi) const {
  HFONT font =
      CreateFontW(Scale(fontHeight_, dpi), 0, 0, 0, fontWeight_, fontItalic_, fontUnderline_,
                  fontStrikeOut_, fontCharset_, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                  DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, fontName_.c_str());
  if (font == nullptr)
    throw std::runtime_error("cannot create the form's font");
  return FontHandle(font);
}

void TForm::changeDpi(int dpi, const RECT &suggested) {
  SendMessageW(handle_, WM_SETREDRAW, FALSE, 0);
  // A new font made for the resolution, not the old one stretched; the old
  // one goes only once no control uses it.
  FontHandle font = makeFont(dpi);
  dpi_ = dpi;
  for (const auto &control : controls_) {
    control->SetFont(font.get());
    control->ChangeDpi(dpi);
  }
  font_ = std::move(font);
  SetWindowPos(handle_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(handle_, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(handle_, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void TForm::restoreFocus() {
  HWND target =
      lastFocus_ != nullptr && IsChild(handle_, lastFocus_) ? lastFocus_ : firstTabStop(handle_);
  if (target != nullptr)
    SetFocus(target);
}

LRESULT CALLBACK TForm::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto *form = static_cast<TForm *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
    form->handle_ = window;
    TieWindow(window, form);
    EnableNonClientScaling(window);
  }
  TForm *form = FromHandle(window);
  if (form == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  return GuardedDispatch([&] { return form->handle(message, wParam, lParam); });
}

LRESULT TForm::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (TControl::ForwardToChild(message, wParam, lParam, result))
    return result;
  switch (message) {
  case WM_ERASEBKGND: {
    RECT client;
    GetClientRect(handle_, &client);
    FillRect(reinterpret_cast<HDC>(wParam), &client, background_.Get());
    return 1;
  }
  case WM_CTLCOLORSTATIC:
  case WM_CTLCOLORBTN: {
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, fontColor_.Rgb());
    SetBkColor(dc, background_.Color().Rgb());
    return reinterpret_cast<LRESULT>(background_.Get());
  }
  case WM_ACTIVATE:
    if (LOWORD(wParam) == WA_INACTIVE) {
      HWND focus = GetFocus();
      if (focus != nullptr && IsChild(handle_, focus))
        lastFocus_ = focus;
    } else if (!HIWORD(wParam)) {
      restoreFocus();
    }
    return 0;
  case WM_SETFOCUS:
    restoreFocus();
    return 0;
  case WM_DPICHANGED:
    changeDpi(HIWORD(wParam), *reinterpret_cast<const RECT *>(lParam));
    return 0;
  case WM_SIZE:
    for (const auto &control : controls_)
      control->FormResized();
    break;
  case WM_SETTINGCHANGE:
    ReadFormatSettingsFromLocale();
    for (const auto &control : controls_)
      control->SettingsChanged();
    break;
  case WM_DESTROY:
    if (Application.MainForm() == this)
      PostQuitMessage(0);
    break;
  case WM_NCDESTROY: {
    // The children's windows are gone by now.
    for (const auto &control : controls_)
      control->ForgetHandle();
    HWND window = std::exchange(handle_, nullptr);
    UntieWindow(window);
    return DefWindowProcW(window, message, wParam, lParam);
  }
  }
  return DefWindowProcW(handle_, message, wParam, lParam);
}
