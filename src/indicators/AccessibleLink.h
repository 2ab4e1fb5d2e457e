#pragma once
// A painted control's tie to its accessible object: made at the first
// WM_GETOBJECT and kept for the window's life, so a client sees one object;
// cut when the window goes (or the control first), which disconnects every
// reference a client still holds.
#include "AccessibleSource.h"

class TAccessibleObject;

class TAccessibleLink {
public:
  TAccessibleLink() = default;
  TAccessibleLink(const TAccessibleLink &) = delete;
  TAccessibleLink &operator=(const TAccessibleLink &) = delete;
  ~TAccessibleLink() { Disconnect(); }

  // The answer to WM_GETOBJECT for window's client object; 0, which leaves
  // the client the system's standard object, when the system gives none to
  // build on.
  LRESULT Answer(HWND window, WPARAM wParam, TAccessibleSource &source);
  void Disconnect();

private:
  TAccessibleObject *object_ = nullptr; // one reference, ours
};

// True for the WM_GETOBJECT parameter that asks for the client object.
bool AsksForClientObject(LPARAM objectId);
