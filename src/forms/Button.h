#pragma once
// A push button. Its click (mouse, Space, or BM_CLICK from automation)
// raises OnClick. It is never a default or cancel button.
#include "Control.h"

class TButton : public TControl {
public:
  const std::wstring &Caption() const { return caption_; }
  void SetCaption(const std::wstring &caption);

  bool SetProperty(std::wstring_view name, const LayoutValue &value) override;
  void CreateHandle(HWND parent, int dpi) override;
  void Notify(WORD code) override;

private:
  std::wstring caption_;
};

// The window text that shows text as written on a button: push buttons take
// "&" as an accelerator mark, and "&&" stands for one "&".
std::wstring ButtonWindowText(const std::wstring &text);
