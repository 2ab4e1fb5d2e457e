#pragma once
// What a painted control tells a screen reader about itself and its simple
// elements (an arrow button of a spin box), asked afresh at every call so the
// answer is never stale. The accessible object (AccessibleObject.h) turns it
// into IAccessible.
#include <windows.h>

#include <oleacc.h>

#include <optional>
#include <string>

struct TAccessibleFacts {
  long role = ROLE_SYSTEM_CLIENT;
  std::wstring name;
  long state = 0; // STATE_SYSTEM_* bits
  std::optional<std::wstring> value;
  // The action's name; nothing for an element without a default action.
  std::optional<std::wstring> defaultAction;
};

class TAccessibleSource {
public:
  // The simple elements inside the control, numbered from 1.
  virtual long AccessibleChildCount() const { return 0; }
  // What the element says of itself: CHILDID_SELF for the control, else
  // 1 to AccessibleChildCount().
  virtual TAccessibleFacts AccessibleFacts(long child) const = 0;
  // A simple element's place in the control's client area.
  virtual RECT AccessibleChildRect(long /*child*/) const { return RECT{}; }
  // Asked during a client's call, only of an element with a default action:
  // the action itself must run later, from the control's own messages.
  virtual void AccessibleDefaultAction(long child) = 0;

protected:
  ~TAccessibleSource() = default;
};
