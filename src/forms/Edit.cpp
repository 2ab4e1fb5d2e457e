#include "Edit.h"

std::wstring TEdit::Text() const {
  if (Handle() == nullptr)
    return text_;
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(Handle())) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(Handle(), text.data(), static_cast<int>(text.size()))));
  return text;
}

void TEdit::SetText(const std::wstring &text) {
  text_ = text;
  if (Handle() != nullptr)
    SetWindowTextW(Handle(), text.c_str());
}

bool TEdit::SetProperty(std::wstring_view name, const LayoutValue &value) {
  if (name != L"Text")
    return TControl::SetProperty(name, value);
  text_ = value.AsText();
  return true;
}

void TEdit::CreateHandle(HWND parent, int dpi) {
  CreateChild(L"EDIT", text_, WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
              parent, dpi);
}
