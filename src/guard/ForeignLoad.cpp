#include "ForeignLoad.h"

ForeignLoad LoadForeignLibrary(const wchar_t *name) {
  const FloatingPointControl before = CurrentFloatingPointControl();
  ForeignLoad load;
  load.module = LoadLibraryW(name);
  load.error = load.module == nullptr ? GetLastError() : 0;
  const FloatingPointControl after = CurrentFloatingPointControl();
  if (!SameControl(before, after)) {
    load.startupChange = ControlChange{before, after};
    RestoreFloatingPointControl(before);
  }
  return load;
}
