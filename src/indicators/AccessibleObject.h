#pragma once
// The IAccessible a painted control answers WM_GETOBJECT with, for its client
// object. Role, name, state, value and the default action come from its
// source; where the control is and who its parent and siblings are come from
// the system's standard object for the same window. After Disconnect (the
// window is going) every call fails with RPC_E_DISCONNECTED.
#include "AccessibleSource.h"
#include "OleEntries.h"

#include <memory>

class TAccessibleObject final : public IAccessible, public IOleWindow {
public:
  // A new object with one reference; nullptr when the system gives no
  // standard object for the window.
  static TAccessibleObject *Create(HWND window, TAccessibleSource &source, const TOleEntries &ole);
  void Disconnect();

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void **object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IDispatch: not offered (clients call IAccessible directly).
  STDMETHODIMP GetTypeInfoCount(UINT *count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo **info) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override;
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *,
                      UINT *) override;

  // IAccessible
  STDMETHODIMP get_accParent(IDispatch **parent) override;
  STDMETHODIMP get_accChildCount(long *count) override;
  STDMETHODIMP get_accChild(VARIANT child, IDispatch **dispatch) override;
  STDMETHODIMP get_accName(VARIANT child, BSTR *name) override;
  STDMETHODIMP get_accValue(VARIANT child, BSTR *value) override;
  STDMETHODIMP get_accDescription(VARIANT child, BSTR *description) override;
  STDMETHODIMP get_accRole(VARIANT child, VARIANT *role) override;
  STDMETHODIMP get_accState(VARIANT child, VARIANT *state) override;
  STDMETHODIMP get_accHelp(VARIANT child, BSTR *help) override;
  STDMETHODIMP get_accHelpTopic(BSTR *helpFile, VARIANT child, long *topic) override;
  STDMETHODIMP get_accKeyboardShortcut(VARIANT child, BSTR *shortcut) override;
  STDMETHODIMP get_accFocus(VARIANT *focus) override;
  STDMETHODIMP get_accSelection(VARIANT *selection) override;
  STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR *action) override;
  STDMETHODIMP accSelect(long flags, VARIANT child) override;
  STDMETHODIMP accLocation(long *left, long *top, long *width, long *height,
                           VARIANT child) override;
  STDMETHODIMP accNavigate(long direction, VARIANT start, VARIANT *end) override;
  STDMETHODIMP accHitTest(long x, long y, VARIANT *child) override;
  STDMETHODIMP accDoDefaultAction(VARIANT child) override;
  STDMETHODIMP put_accName(VARIANT child, BSTR name) override;
  STDMETHODIMP put_accValue(VARIANT child, BSTR value) override;

  // IOleWindow: the control's window, for WindowFromAccessibleObject.
  STDMETHODIMP GetWindow(HWND *window) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL) override;

private:
  struct ComRelease {
    void operator()(IUnknown *object) const { object->Release(); }
  };

  TAccessibleObject(HWND window, TAccessibleSource &source, const TOleEntries &ole,
                    IAccessible *standard);
  ~TAccessibleObject() = default;
  // S_OK with the facts of a valid child; the error to answer otherwise.
  HRESULT FactsOf(const VARIANT &child, TAccessibleFacts &facts) const;
  HRESULT CheckChild(const VARIANT &child) const;
  HRESULT AnswerText(const VARIANT &child, BSTR *text,
                     std::optional<std::wstring> TAccessibleFacts::*field) const;
  HRESULT AnswerBstr(const std::wstring &text, BSTR *target) const;
  HRESULT AnswerNumber(const VARIANT &child, VARIANT *number, long TAccessibleFacts::*field) const;

  LONG references_ = 1;
  HWND window_;
  const TOleEntries &ole_;
  TAccessibleSource *source_; // nullptr once disconnected
  std::unique_ptr<IAccessible, ComRelease> standard_;
};
