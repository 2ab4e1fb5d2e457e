#pragma once
// A watch on the entry calls, for whoever wants to know that a foreign call
// is under way (the program shows a notice when one does not return). The
// guard knows nothing of windows: it only calls the two hooks installed here,
// before and after each entry call, on the calling thread.
#include <string_view>

struct EntryCallWatch {
  // entryName and moduleName name the entry: its exported name, "rotor.dll".
  void (*began)(std::wstring_view entryName, std::wstring_view moduleName) = nullptr;
  void (*ended)() = nullptr;
};

// Installs the hooks for every entry call from now on ({} removes them).
// Install them before the first call: installing is not synchronised with
// calls in flight.
void WatchEntryCalls(EntryCallWatch watch);

// For its lifetime, one entry call is under way: began() at construction,
// ended() at destruction, however the call ends.
class WatchedEntryCall {
public:
  WatchedEntryCall(std::wstring_view entryName, std::wstring_view moduleName);
  ~WatchedEntryCall();
  WatchedEntryCall(const WatchedEntryCall &) = delete;
  WatchedEntryCall &operator=(const WatchedEntryCall &) = delete;

private:
  void (*ended_)();
};
