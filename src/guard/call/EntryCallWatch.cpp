#include "guard/call/EntryCallWatch.h"

namespace {

// The one watch of the process; empty unless the program installs one.
EntryCallWatch installed;

} // namespace

void WatchEntryCalls(EntryCallWatch watch) {
  installed = watch;
}

WatchedEntryCall::WatchedEntryCall(std::wstring_view entryName, std::wstring_view moduleName)
    : ended_(installed.ended) {
  if (installed.began != nullptr)
    installed.began(entryName, moduleName);
}

WatchedEntryCall::~WatchedEntryCall() {
  if (ended_ != nullptr)
    ended_();
}
