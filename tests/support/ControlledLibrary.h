#pragma once
// A fixture rotor library held loaded for a test's length, so that what is
// set through its control entries (exports the wrappers never call) stays
// until the wrappers call it.
#include "RotorFixture.h"

#include <windows.h>

#include <cstdint>
#include <string>

class ControlledLibrary {
public:
  // Found as rotor.dll in fixture name's folder; throws when it does not load.
  explicit ControlledLibrary(const std::wstring &name);

  // A control entry by its exported name, as the caller declares it; throws
  // when the library lacks it.
  template <class Func> Func Control(const char *name) const {
    return reinterpret_cast<Func>(reinterpret_cast<void *>(entry(name)));
  }
  // Calls a control entry that takes one number and has the default calling
  // convention.
  void Set(const char *control, std::int32_t value) const {
    Control<void (*)(std::int32_t)>(control)(value);
  }

private:
  FARPROC entry(const char *name) const;

  ScopedRotorFixture fixture_; // releases every reference at the end
  HMODULE module_;
};
