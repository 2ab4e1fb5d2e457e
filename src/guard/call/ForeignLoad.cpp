/*
 * Loads a library inside an armed scope and reports the module or the error code, along with any
 * change its start-up made to the floating-point control.
 */
#include "guard/call/ForeignLoad.h"

#include "guard/faults/ForeignThreads.h"

ForeignLoad LoadForeignLibrary(const wchar_t *name, const ArmedForCalls &armed) {
  ForeignLoad load;
  {
    const ForeignPhase startup(name); // threads its start-up starts are the start-up's
    load.module = LoadLibraryW(name);
    load.error = load.module == nullptr ? GetLastError() : 0;
  }
  // Must be read before Rearm, which would wipe out the change being looked for.
  const FloatingPointControl after = CurrentFloatingPointControl();
  armed.Rearm();
  if (!SameControl(armed.Calls(), after))
    load.startupChange = ControlChange{armed.Calls(), after};
  return load;
}

ForeignLoad LoadForeignLibrary(const wchar_t *name) {
  const ArmedForCalls armed;
  return LoadForeignLibrary(name, armed);
}
