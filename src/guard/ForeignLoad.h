#pragma once
// Loading a foreign library without letting it change how the program
// computes. Its start-up code (the run-time's initialisation, its DllMain)
// runs inside the load and may leave the x87 control word or MXCSR changed:
// traps unmasked, another precision or rounding. The program's own control
// is put back after every load, and the caller learns what had changed.
#include "FloatingPointState.h"

#include <windows.h>

#include <optional>

struct ControlChange {
  FloatingPointControl before;
  FloatingPointControl after;
};

struct ForeignLoad {
  HMODULE module = nullptr;
  DWORD error = 0;                            // GetLastError() of a failed load
  std::optional<ControlChange> startupChange; // what the load left changed, put back since
};

ForeignLoad LoadForeignLibrary(const wchar_t *name);
