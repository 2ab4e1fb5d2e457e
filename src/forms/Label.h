#pragma once
// A static text. With AutoSize (the default) it takes the size of its
// caption in its font, so it widens when the caption grows; whatever lies
// past its parent's edge is cut off there, and the window ends at that edge.
#include "Control.h"

class TLabel : public TControl {
public:
  const std::wstring &Caption() const { return caption_; }
  void SetCaption(const std::wstring &caption);
  bool AutoSize() const { return autoSize_; }

  bool SetProperty(std::wstring_view name, const LayoutValue &value) override;
  void CreateHandle(HWND parent, int dpi) override;
  void ChangeDpi(int dpi) override;
  void SetFont(HFONT font) override;
  void FormResized() override;

private:
  void AdjustBounds();
  RECT MeasureCaption() const;
  void Resize(SIZE size);

  std::wstring caption_;
  bool autoSize_ = true;
};
