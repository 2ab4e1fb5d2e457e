/*
 * Asks accessibility objects for what they tell a client and turns the answers into plain values
 * that tests can compare and print. Hear gathers role, name, state, value and default action of
 * one element, going through StateOf for the state and TakeText for each string. Events take
 * another path: the system calls Record while messages are pumped, Record appends to the live
 * recorder, and Take pumps, filters and empties that list.
 */
#include "ScreenReader.h"

#include "MessagePump.h"

#include <algorithm>

namespace {

// The hook's callback gets no context argument, so Record finds its recorder here. A second
// recorder alive at the same time would take over the first one's events.
WinEventRecorder *recording = nullptr;

// The text of a call answering a BSTR; nothing when there is none.
std::optional<std::wstring> TakeText(HRESULT result, BSTR text) {
  std::optional<std::wstring> taken;
  // Compared with S_OK, not SUCCEEDED, because S_FALSE is how an object says it has no such text.
  // An empty but non-null string still counts as text.
  if (result == S_OK && text != nullptr)
    taken.emplace(text, SysStringLen(text));
  // The caller owns the string whatever the result was; SysFreeString accepts null.
  SysFreeString(text);
  return taken;
}

} // namespace

AccessiblePtr AccessibleOf(HWND window) {
  IAccessible *object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                        __uuidof(IAccessible), reinterpret_cast<void **>(&object))))
    return nullptr;
  // Takes over the reference the call returned, without adding one.
  return AccessiblePtr(object);
}

VARIANT ChildId(long child) {
  VARIANT id{};
  id.vt = VT_I4;
  id.lVal = child;
  return id;
}

ScreenPlace PlaceOf(HWND window, RECT client) {
  // Maps the rectangle as its two corner points. With the client origin at (100, 200), {0, 0, 50,
  // 20} becomes {100, 200, 150, 220}, which gives 50 x 20 at (100, 200).
  MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT *>(&client), 2);
  return ScreenPlace{client.left, client.top, client.right - client.left,
                     client.bottom - client.top};
}

ScreenPlace LocationOf(IAccessible &object, long child) {
  ScreenPlace place;
  if (FAILED(
          object.accLocation(&place.left, &place.top, &place.width, &place.height, ChildId(child))))
    return ScreenPlace{};
  return place;
}

void PrintTo(const ScreenPlace &place, std::ostream *out) {
  *out << "{" << place.left << ", " << place.top << ", " << place.width << " x " << place.height
       << "}";
}

Heard Hear(IAccessible &object, long child) {
  const VARIANT id = ChildId(child);
  Heard heard;
  VARIANT role{};
  if (SUCCEEDED(object.get_accRole(id, &role)) && role.vt == VT_I4)
    heard.role = role.lVal;
  // StateOf's -1 has every bit set and would pass the mask as all states at once; max turns a
  // failure into 0.
  heard.state = std::max(0L, StateOf(object, child)) & ShownStates;
  BSTR text = nullptr;
  HRESULT result = object.get_accName(id, &text);
  heard.name = TakeText(result, text).value_or(L"");
  // TakeText has freed the old string, so a call that fails without writing text must not leave
  // that pointer to be freed again.
  text = nullptr;
  result = object.get_accValue(id, &text);
  heard.value = TakeText(result, text);
  text = nullptr;
  result = object.get_accDefaultAction(id, &text);
  heard.defaultAction = TakeText(result, text);
  return heard;
}

long StateOf(IAccessible &object, long child) {
  VARIANT state{};
  if (FAILED(object.get_accState(ChildId(child), &state)) || state.vt != VT_I4)
    return -1;
  return state.lVal;
}

void PrintTo(const Heard &heard, std::ostream *out) {
  const auto text = [](const std::optional<std::wstring> &t) {
    return t ? std::string(t->begin(), t->end()) : std::string("(none)");
  };
  *out << "{role " << heard.role << ", \"" << text(heard.name) << "\", state 0x" << std::hex
       << heard.state << std::dec << ", value " << text(heard.value) << ", action "
       << text(heard.defaultAction) << "}";
}

void PrintTo(const WinEvent &event, std::ostream *out) {
  *out << "{event 0x" << std::hex << event.event << ", window " << event.window << std::dec
       << ", object " << event.objectId << ", child " << event.childId << "}";
}

WinEventRecorder::WinEventRecorder() {
  recording = this;
  // The range also covers events numbered between the two, which Take drops. Out of context,
  // events reach this thread through its message loop.
  hook_ =
      SetWinEventHook(EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr,
                      &WinEventRecorder::Record, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
}

WinEventRecorder::~WinEventRecorder() {
  if (hook_ != nullptr)
    UnhookWinEvent(hook_);
  recording = nullptr;
}

std::vector<WinEvent> WinEventRecorder::Take(const std::vector<HWND> &windows) {
  PumpPending(); // events told out of context arrive as messages
  std::vector<WinEvent> taken;
  for (const WinEvent &event : seen_)
    if ((event.event == EVENT_OBJECT_STATECHANGE || event.event == EVENT_OBJECT_VALUECHANGE) &&
        std::find(windows.begin(), windows.end(), event.window) != windows.end())
      taken.push_back(event);
  // Events for other windows go as well, so the next Take starts from nothing.
  seen_.clear();
  return taken;
}

void CALLBACK WinEventRecorder::Record(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId,
                                       LONG childId, DWORD, DWORD) {
  if (recording != nullptr)
    recording->seen_.push_back(WinEvent{event, window, objectId, childId});
}
