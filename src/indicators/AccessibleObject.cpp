/*
 * Serves accessibility clients from two backers: the control's source, asked again at every call,
 * and the system's standard object for what lies around the control. The text and number getters
 * share one path: clear the out parameter, check the child id, fetch fresh facts, then convert one
 * field to a BSTR or VARIANT. Disconnect drops both backers together, so a child check that
 * succeeds also proves that standard_ can be used. The object itself lives on until its last
 * Release and answers with errors meanwhile.
 */
#include "AccessibleObject.h"

namespace {

// The type is tested first, because lVal has a meaning only when vt is VT_I4.
bool isSelf(const VARIANT &child) {
  return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

VARIANT self() {
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  return self;
}

// VariantInit's work, without loading oleaut32 for it.
void clearVariant(VARIANT *target) {
  *target = VARIANT{}; // VT_EMPTY
}

// Overwrites the target without releasing what it held, so it suits out parameters, which carry
// nothing valid on entry.
void setLong(VARIANT *target, long value) {
  clearVariant(target);
  target->vt = VT_I4;
  target->lVal = value;
}

} // namespace

TAccessibleObject *TAccessibleObject::Create(HWND window, TAccessibleSource &source,
                                             const TOleEntries &ole) {
  IAccessible *standard = nullptr;
  if (FAILED(ole.CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                           reinterpret_cast<void **>(&standard))) ||
      standard == nullptr)
    return nullptr;
  // The reference in standard passes to the new object, whose standard_ releases it. The caller
  // owns the one reference that references_ starts with.
  return new TAccessibleObject(window, source, ole, standard);
}

// ole is kept by reference, so the table must outlive the object, which a client may hold longer
// than the window exists.
TAccessibleObject::TAccessibleObject(HWND window, TAccessibleSource &source, const TOleEntries &ole,
                                     IAccessible *standard)
    : window_(window), ole_(ole), source_(&source), standard_(standard) {}

// Leaves references_ alone: whoever holds a reference must still Release it. A second call changes
// nothing.
void TAccessibleObject::Disconnect() {
  source_ = nullptr;
  standard_.reset();
}

STDMETHODIMP TAccessibleObject::QueryInterface(REFIID iid, void **object) {
  if (object == nullptr)
    return E_POINTER;
  // Both base interfaces derive from IUnknown, so a plain cast would be ambiguous. IUnknown is
  // answered through IAccessible every time, because COM clients compare that pointer to tell
  // whether two references mean the same object.
  if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible))
    *object = static_cast<IAccessible *>(this);
  else if (iid == __uuidof(IOleWindow))
    *object = static_cast<IOleWindow *>(this);
  else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) TAccessibleObject::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&references_));
}

STDMETHODIMP_(ULONG) TAccessibleObject::Release() {
  // The decision rests on the value the decrement returned. Reading references_ again could touch
  // an object that another thread has just deleted.
  const LONG left = InterlockedDecrement(&references_);
  if (left == 0)
    delete this;
  return static_cast<ULONG>(left);
}

// Success with a count of 0 tells a caller that there is no type information to ask for.
STDMETHODIMP TAccessibleObject::GetTypeInfoCount(UINT *count) {
  if (count == nullptr)
    return E_POINTER;
  *count = 0;
  return S_OK;
}

STDMETHODIMP TAccessibleObject::GetTypeInfo(UINT, LCID, ITypeInfo **info) {
  if (info != nullptr)
    *info = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP TAccessibleObject::GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) {
  return E_NOTIMPL;
}

STDMETHODIMP TAccessibleObject::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *,
                                       EXCEPINFO *, UINT *) {
  return E_NOTIMPL;
}

// The length is passed explicitly, so an empty text still gives a non-null BSTR and null can only
// mean that the allocation failed. The client frees the string. Callers have already checked
// target.
HRESULT TAccessibleObject::AnswerBstr(const std::wstring &text, BSTR *target) const {
  *target = ole_.SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *target != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Disconnection is tested first, since the upper limit has to come from the source. With two
// children the ids 0 (the control), 1 and 2 pass, while -1 and 3 give E_INVALIDARG.
HRESULT TAccessibleObject::CheckChild(const VARIANT &child) const {
  if (source_ == nullptr)
    return RPC_E_DISCONNECTED;
  if (child.vt != VT_I4 || child.lVal < 0 || child.lVal > source_->AccessibleChildCount())
    return E_INVALIDARG;
  return S_OK;
}

// On failure facts keeps its defaults, so callers must look at the result before using it.
HRESULT TAccessibleObject::FactsOf(const VARIANT &child, TAccessibleFacts &facts) const {
  const HRESULT valid = CheckChild(child);
  if (SUCCEEDED(valid))
    facts = source_->AccessibleFacts(child.lVal);
  return valid;
}

// A text the element may lack: S_FALSE and no string when it does.
HRESULT
TAccessibleObject::AnswerText(const VARIANT &child, BSTR *text,
                              std::optional<std::wstring> TAccessibleFacts::*field) const {
  if (text == nullptr)
    return E_POINTER;
  *text = nullptr;
  TAccessibleFacts facts;
  if (const HRESULT valid = FactsOf(child, facts); FAILED(valid))
    return valid;
  // A text that is present but empty goes out as S_OK with an empty string; only an absent one
  // becomes S_FALSE.
  const std::optional<std::wstring> &answer = facts.*field;
  return answer ? AnswerBstr(*answer, text) : S_FALSE;
}

// The member pointer picks the field, so role and state share this code. On failure the client
// finds VT_EMPTY rather than an old number.
HRESULT TAccessibleObject::AnswerNumber(const VARIANT &child, VARIANT *number,
                                        long TAccessibleFacts::*field) const {
  if (number == nullptr)
    return E_POINTER;
  clearVariant(number);
  TAccessibleFacts facts;
  if (const HRESULT valid = FactsOf(child, facts); FAILED(valid))
    return valid;
  setLong(number, facts.*field);
  return S_OK;
}

// There is no child id to check here, so standard_ itself shows whether the object is still
// connected.
STDMETHODIMP TAccessibleObject::get_accParent(IDispatch **parent) {
  if (parent == nullptr)
    return E_POINTER;
  *parent = nullptr;
  return standard_ ? standard_->get_accParent(parent) : RPC_E_DISCONNECTED;
}

STDMETHODIMP TAccessibleObject::get_accChildCount(long *count) {
  if (count == nullptr)
    return E_POINTER;
  *count = 0;
  if (source_ == nullptr)
    return RPC_E_DISCONNECTED;
  *count = source_->AccessibleChildCount();
  return S_OK;
}

// The children are simple elements, with no object of their own.
STDMETHODIMP TAccessibleObject::get_accChild(VARIANT child, IDispatch **dispatch) {
  if (dispatch == nullptr)
    return E_POINTER;
  *dispatch = nullptr;
  if (const HRESULT valid = CheckChild(child); FAILED(valid))
    return valid;
  // S_FALSE with a null pointer sends the client back to this object, to be asked with the child's
  // id. The control is not its own child, so CHILDID_SELF is refused.
  return isSelf(child) ? E_INVALIDARG : S_FALSE;
}

// Unlike the optional texts a name is always present in the facts, so an empty one is answered
// with S_OK and not S_FALSE.
STDMETHODIMP TAccessibleObject::get_accName(VARIANT child, BSTR *name) {
  if (name == nullptr)
    return E_POINTER;
  *name = nullptr;
  TAccessibleFacts facts;
  if (const HRESULT valid = FactsOf(child, facts); FAILED(valid))
    return valid;
  return AnswerBstr(facts.name, name);
}

STDMETHODIMP TAccessibleObject::get_accValue(VARIANT child, BSTR *value) {
  return AnswerText(child, value, &TAccessibleFacts::value);
}

STDMETHODIMP TAccessibleObject::get_accDescription(VARIANT child, BSTR *description) {
  if (description == nullptr)
    return E_POINTER;
  *description = nullptr;
  // The id is checked although no element has a description, so that a bad id or a lost window is
  // not mistaken for a missing text.
  const HRESULT valid = CheckChild(child);
  return FAILED(valid) ? valid : S_FALSE;
}

STDMETHODIMP TAccessibleObject::get_accRole(VARIANT child, VARIANT *role) {
  return AnswerNumber(child, role, &TAccessibleFacts::role);
}

STDMETHODIMP TAccessibleObject::get_accState(VARIANT child, VARIANT *state) {
  return AnswerNumber(child, state, &TAccessibleFacts::state);
}

STDMETHODIMP TAccessibleObject::get_accHelp(VARIANT child, BSTR *help) {
  return get_accDescription(child, help); // none either
}

STDMETHODIMP TAccessibleObject::get_accHelpTopic(BSTR *helpFile, VARIANT child, long *topic) {
  if (helpFile == nullptr || topic == nullptr)
    return E_POINTER;
  *helpFile = nullptr;
  *topic = -1;
  const HRESULT valid = CheckChild(child);
  return FAILED(valid) ? valid : S_FALSE;
}

STDMETHODIMP TAccessibleObject::get_accKeyboardShortcut(VARIANT child, BSTR *shortcut) {
  if (shortcut == nullptr)
    return E_POINTER;
  *shortcut = nullptr;
  if (const HRESULT valid = CheckChild(child); FAILED(valid))
    return valid;
  // The successful check above guarantees that standard_ is set.
  return isSelf(child) ? standard_->get_accKeyboardShortcut(child, shortcut) : S_FALSE;
}

STDMETHODIMP TAccessibleObject::get_accFocus(VARIANT *focus) {
  if (focus == nullptr)
    return E_POINTER;
  clearVariant(focus);
  TAccessibleFacts facts;
  // Only the control's own facts are asked, so the focus is reported on the control and not on an
  // element inside it.
  if (const HRESULT valid = FactsOf(self(), facts); FAILED(valid))
    return valid;
  if ((facts.state & STATE_SYSTEM_FOCUSED) == 0)
    return S_FALSE;
  setLong(focus, CHILDID_SELF);
  return S_OK;
}

STDMETHODIMP TAccessibleObject::get_accSelection(VARIANT *selection) {
  if (selection == nullptr)
    return E_POINTER;
  clearVariant(selection);
  return source_ != nullptr ? S_FALSE : RPC_E_DISCONNECTED;
}

STDMETHODIMP TAccessibleObject::get_accDefaultAction(VARIANT child, BSTR *action) {
  return AnswerText(child, action, &TAccessibleFacts::defaultAction);
}

// Only a control that takes the focus may be given it: an LED never is.
STDMETHODIMP TAccessibleObject::accSelect(long flags, VARIANT child) {
  TAccessibleFacts facts;
  if (const HRESULT valid = FactsOf(child, facts); FAILED(valid))
    return valid;
  // flags must be exactly SELFLAG_TAKEFOCUS; a combination with other selection flags is refused
  // as well.
  if (!isSelf(child) || flags != SELFLAG_TAKEFOCUS || (facts.state & STATE_SYSTEM_FOCUSABLE) == 0)
    return DISP_E_MEMBERNOTFOUND;
  SetFocus(window_); // a number box hands it on to its edit
  return S_OK;
}

STDMETHODIMP TAccessibleObject::accLocation(long *left, long *top, long *width, long *height,
                                            VARIANT child) {
  if (left == nullptr || top == nullptr || width == nullptr || height == nullptr)
    return E_POINTER;
  *left = *top = *width = *height = 0;
  if (const HRESULT valid = CheckChild(child); FAILED(valid))
    return valid;
  if (isSelf(child))
    return standard_->accLocation(left, top, width, height, child);
  RECT place = source_->AccessibleChildRect(child.lVal);
  // Converting both corners in one call lets the system keep left and right in order for a
  // mirrored window. A child at 80,0 to 100,10 in a client area whose origin is at 500,300 on
  // screen gives left 580, top 300, width 20 and height 10.
  MapWindowPoints(window_, HWND_DESKTOP, reinterpret_cast<POINT *>(&place), 2);
  *left = place.left;
  *top = place.top;
  *width = place.right - place.left;
  *height = place.bottom - place.top;
  return S_OK;
}

// Between the control's own elements here; from the control to its siblings
// through the standard object.
STDMETHODIMP TAccessibleObject::accNavigate(long direction, VARIANT start, VARIANT *end) {
  if (end == nullptr)
    return E_POINTER;
  clearVariant(end);
  if (const HRESULT valid = CheckChild(start); FAILED(valid))
    return valid;
  const long count = source_->AccessibleChildCount();
  // Stays 0, which is no child's id, for a direction not handled below, such as left or right from
  // a child; the range test then answers S_FALSE.
  long target = 0;
  if (isSelf(start)) {
    if (direction != NAVDIR_FIRSTCHILD && direction != NAVDIR_LASTCHILD)
      return standard_->accNavigate(direction, start, end);
    // Without children the first would be 1 and the last 0, and both fail the range test.
    target = direction == NAVDIR_FIRSTCHILD ? 1 : count;
  } else if (direction == NAVDIR_NEXT || direction == NAVDIR_DOWN) {
    target = start.lVal + 1;
  } else if (direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP) {
    target = start.lVal - 1;
  }
  // With two children, next from 2 gives 3 and previous from 1 gives 0: navigation stops at the
  // ends and does not wrap.
  if (target < 1 || target > count)
    return S_FALSE;
  setLong(end, target);
  return S_OK;
}

STDMETHODIMP TAccessibleObject::accHitTest(long x, long y, VARIANT *child) {
  if (child == nullptr)
    return E_POINTER;
  clearVariant(child);
  if (source_ == nullptr)
    return RPC_E_DISCONNECTED;
  POINT at{x, y};
  // The client passes screen coordinates, while the child rectangles are in client coordinates.
  ScreenToClient(window_, &at);
  RECT client{};
  GetClientRect(window_, &client);
  if (!PtInRect(&client, at))
    return S_FALSE;
  // A point on no child belongs to the control. The loop runs to the end, so where rectangles
  // overlap the highest id wins.
  long found = CHILDID_SELF;
  for (long id = 1; id <= source_->AccessibleChildCount(); ++id) {
    const RECT place = source_->AccessibleChildRect(id);
    if (PtInRect(&place, at))
      found = id;
  }
  setLong(child, found);
  return S_OK;
}

STDMETHODIMP TAccessibleObject::accDoDefaultAction(VARIANT child) {
  TAccessibleFacts facts;
  if (const HRESULT valid = FactsOf(child, facts); FAILED(valid))
    return valid;
  // The facts are fresh, so an element that has lost its default action since the client last
  // looked is refused here.
  if (!facts.defaultAction)
    return DISP_E_MEMBERNOTFOUND;
  source_->AccessibleDefaultAction(child.lVal);
  return S_OK;
}

STDMETHODIMP TAccessibleObject::put_accName(VARIANT, BSTR) {
  return E_NOTIMPL;
}

STDMETHODIMP TAccessibleObject::put_accValue(VARIANT, BSTR) {
  return E_NOTIMPL;
}

STDMETHODIMP TAccessibleObject::GetWindow(HWND *window) {
  if (window == nullptr)
    return E_POINTER;
  *window = source_ != nullptr ? window_ : nullptr;
  return source_ != nullptr ? S_OK : RPC_E_DISCONNECTED;
}

STDMETHODIMP TAccessibleObject::ContextSensitiveHelp(BOOL) {
  return E_NOTIMPL;
}
