#pragma once
// Choosing which rotor.dll the next LoadLibraryW(L"rotor.dll") finds.
// Fixture libraries lie in fixtures/<name>/rotor.dll beside the tests' bin/.
#include "NotCopyable.h"

#include <string>

// The folder holding fixture <name> ("none" is an empty folder).
std::wstring FixtureDirectory(const std::wstring &name);

// Releases every load reference of the loaded rotor.dll, if any; returns how
// many references it held.
int ReleaseRotorCompletely();

// For its lifetime, rotor.dll is found in fixture <name>'s folder. Any rotor
// library loaded before is unloaded first, and the one loaded meanwhile is
// unloaded at the end (a loaded library is otherwise found by name again).
class ScopedRotorFixture : NotCopyable {
public:
  explicit ScopedRotorFixture(const std::wstring &name);
  ~ScopedRotorFixture();
};
