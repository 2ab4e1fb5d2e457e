#pragma once
// The tests' screen reader: what a client of the system's accessibility
// interface hears of a window's client object, and the events it is told.
#include "NotCopyable.h"

#include <windows.h>

#include <oleacc.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// COM on the test's thread, as every accessibility client has it.
class ComScope : NotCopyable {
public:
  ComScope() : joined_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(joined_))
      CoUninitialize();
  }

private:
  HRESULT joined_;
};

struct ComRelease {
  void operator()(IUnknown *object) const { object->Release(); }
};
using AccessiblePtr = std::unique_ptr<IAccessible, ComRelease>;

// The client object of a window of any process, as AccessibleObjectFromWindow gives it.
AccessiblePtr AccessibleOf(HWND window);

VARIANT ChildId(long child);

// Where an element is on the screen, as accLocation gives it.
struct ScreenPlace {
  long left = 0, top = 0, width = 0, height = 0;
  bool operator==(const ScreenPlace &) const = default;
};
// The place of a rectangle of window's client area.
ScreenPlace PlaceOf(HWND window, RECT client);
// accLocation's answer; all zero when it fails.
ScreenPlace LocationOf(IAccessible &object, long child = CHILDID_SELF);

// The state bits a sighted user could also tell from the window.
constexpr long ShownStates = STATE_SYSTEM_CHECKED | STATE_SYSTEM_READONLY |
                             STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_FOCUSABLE |
                             STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_PRESSED;

// What is heard of one element; a failed call leaves its part empty.
struct Heard {
  long role = 0;
  std::wstring name;
  long state = 0; // ShownStates only
  std::optional<std::wstring> value;
  std::optional<std::wstring> defaultAction;
  bool operator==(const Heard &) const = default;
};
void PrintTo(const Heard &heard, std::ostream *out);
void PrintTo(const ScreenPlace &place, std::ostream *out);
Heard Hear(IAccessible &object, long child = CHILDID_SELF);
// The full state, focus included; -1 when the call fails.
long StateOf(IAccessible &object, long child = CHILDID_SELF);

struct WinEvent {
  DWORD event;
  HWND window;
  LONG objectId;
  LONG childId;
  bool operator==(const WinEvent &) const = default;
};
void PrintTo(const WinEvent &event, std::ostream *out);

// The state and value changes this process announces while it lives (one at a time).
class WinEventRecorder : NotCopyable {
public:
  WinEventRecorder();
  ~WinEventRecorder();

  // The state and value changes told since the last call, for the windows given.
  std::vector<WinEvent> Take(const std::vector<HWND> &windows);

private:
  static void CALLBACK Record(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG childId,
                              DWORD, DWORD);
  HWINEVENTHOOK hook_ = nullptr;
  std::vector<WinEvent> seen_;
};
