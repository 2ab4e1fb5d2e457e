#pragma once
// Loading a foreign library as its calls will find the processor. Its
// start-up code (the run-time's initialisation, its DllMain) runs inside the
// load, under the floating-point control its entries are called with (traps
// armed, the program's precision and rounding; or the control of the host
// chosen for the process, SetCallsHost): a run-time that saves the
// control it sees at load, to put it back after handling a fault, then puts
// back exactly what its call was given. The start-up may leave that control
// changed (traps unmasked, another precision or rounding); the calls' own is
// set again after every load, and the caller learns what had changed.
#include "guard/floating/FloatingPointState.h"

#include <windows.h>

#include <optional>

struct ControlChange {
  FloatingPointControl before; // what the start-up was given: the calls' control
  FloatingPointControl after;
};

struct ForeignLoad {
  HMODULE module = nullptr;
  DWORD error = 0;                            // GetLastError() of a failed load
  std::optional<ControlChange> startupChange; // what the load left changed, put back since
};

// Loads the library inside armed, whose calls' control the start-up is
// given and finds again afterwards, whatever the start-up left.
ForeignLoad LoadForeignLibrary(const wchar_t *name, const ArmedForCalls &armed);
// The same in a scope of its own: the program's control is back on return.
ForeignLoad LoadForeignLibrary(const wchar_t *name);
