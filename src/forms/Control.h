#pragma once
// The base of every control a stored layout places: a real child window whose
// window text is its caption, kept at its designed place (at 96 pixels per
// inch) and shown scaled to the resolution of the window it sits in.
#include "LayoutValue.h"
#include "WindowObject.h"

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

using TNotifyEvent = std::function<void(TObject *Sender)>;

class TControl : public TWindowObject {
public:
  std::wstring Name;
  TNotifyEvent OnClick;
  // Designed place in the parent's client area, at 96 pixels per inch.
  int Left = 0, Top = 0, Width = 0, Height = 0;
  // Position in the parent's keyboard order; -1 for a control that takes no focus.
  int TabOrder = -1;

  int Dpi() const { return dpi_; }

  // Sets one stored property. The base knows Left, Top, Width, Height and
  // TabOrder; kinds add their own. Returns false for a name the kind lacks.
  virtual bool SetProperty(std::wstring_view name, const LayoutValue &value);
  // Creates the control's window as a child of parent, placed for dpi.
  virtual void CreateHandle(HWND parent, int dpi) = 0;
  // Re-places the control for a new resolution.
  virtual void ChangeDpi(int dpi);
  // The font the control draws its text with, owned by the form.
  virtual void SetFont(HFONT font);
  // A WM_COMMAND notification the parent received from this control.
  virtual void Notify(WORD /*code*/) {}
  // The system's settings changed (the user's number format among them).
  virtual void SettingsChanged() {}
  // The form's client area changed size.
  virtual void FormResized() {}
  // A message the parent window received about this control: WM_COMMAND,
  // WM_NOTIFY, WM_CTLCOLOR*, WM_DRAWITEM, WM_HSCROLL or WM_VSCROLL. Return true
  // with result set to answer it; false leaves the parent's own answer (for
  // WM_CTLCOLORSTATIC and WM_CTLCOLORBTN: text on the parent's background).
  // The base passes WM_COMMAND to Notify. A control that paints itself can
  // send WM_CTLCOLORSTATIC to its parent to get the brush of its background.
  virtual bool ParentMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result);
  // True for a control that holds other controls (their parent in a layout).
  virtual bool IsContainer() const { return false; }

  // Raises OnClick with this control as the sender.
  void Click();

  // The control whose window this is, or nullptr.
  static TControl *FromHandle(HWND window);
  // Passes a message a parent received (see ParentMessage) to the control it
  // concerns. Returns false when it concerns none of ours or was not answered.
  static bool ForwardToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result);

protected:
  // The designed place scaled to dpi.
  RECT ScaledBounds(int dpi) const;
  // CreateWindowExW at the scaled place; the window is tied to this control.
  HWND CreateChild(const wchar_t *windowClass, const std::wstring &text, DWORD style, DWORD exStyle,
                   HWND parent, int dpi);

private:
  int dpi_ = 96;
};
