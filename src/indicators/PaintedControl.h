#pragma once
// The base of the indicator controls: a window of a class of this module
// that paints itself. Its messages come through the program's one window
// procedure (forms/WindowObject.h) to HandleMessage. It answers screen
// readers for its client object with what the kind says of itself
// (AccessibleSource.h).
#include "AccessibleLink.h"
#include "AccessibleSource.h"
#include "forms/Control.h"

#include <string>

class TPaintedControl : public TControl, protected TAccessibleSource {
protected:
  // Registers windowClass once (with classStyle), then creates the control's
  // window of that class.
  HWND CreatePaintedWindow(const wchar_t *windowClass, UINT classStyle, const std::wstring &text,
                           DWORD style, DWORD exStyle, HWND parent, int dpi);
  // Paints the whole client area.
  virtual void Paint(HDC dc) = 0;
  // The kind's messages. The base answers the painting ones (background
  // erasing included: Paint covers every pixel) and WM_GETOBJECT, and gives
  // the rest their default answer.
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The answer to WM_GETOBJECT for the client object (AsksForClientObject),
  // received by the control's window or by a window inside it that speaks
  // for it.
  LRESULT AnswerClientObject(WPARAM wParam);

  // The state bits every kind shares: hidden, disabled.
  long WindowAccessibleState() const;
  // Tells listening screen readers (SetWinEventHook) that the element changed.
  void NotifyAccessible(DWORD event, long child = CHILDID_SELF) const;
  // A screen reader's default action for the element, run from the
  // control's own messages like a click.
  virtual void RunAccessibleAction(long /*child*/) {}

private:
  void AccessibleDefaultAction(long child) final;

  TAccessibleLink accessible_;
};
