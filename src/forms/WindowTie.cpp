#include "WindowTie.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using Tie = std::pair<HWND, TObject *>;

// Sorted by window; a form has a few dozen windows.
std::vector<Tie> &threadTies() {
  thread_local std::vector<Tie> ties;
  return ties;
}

std::vector<Tie>::iterator find(std::vector<Tie> &ties, HWND window) {
  return std::lower_bound(ties.begin(), ties.end(), window,
                          [](const Tie &tie, HWND key) { return tie.first < key; });
}

} // namespace

void TieWindow(HWND window, TObject *object) {
  std::vector<Tie> &ties = threadTies();
  auto at = find(ties, window);
  if (at != ties.end() && at->first == window)
    at->second = object;
  else
    ties.insert(at, Tie{window, object});
}

void UntieWindow(HWND window) {
  std::vector<Tie> &ties = threadTies();
  auto at = find(ties, window);
  if (at != ties.end() && at->first == window)
    ties.erase(at);
}

TObject *TiedObject(HWND window) {
  std::vector<Tie> &ties = threadTies();
  auto at = find(ties, window);
  return at != ties.end() && at->first == window ? at->second : nullptr;
}
