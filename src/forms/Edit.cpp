/*
 * Wraps the system's EDIT control, reading the live window once it exists and a stored string
 * before that.
 */
#include "Edit.h"

#include "win32/WindowText.h"

std::wstring TEdit::Text() const {
  return Handle() != nullptr ? WindowText(Handle()) : text_;
}

void TEdit::SetText(const std::wstring &text) {
  // Typing does not update this copy, so readers must go through Text().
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
