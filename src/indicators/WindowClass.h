#pragma once
// Registration of the window classes of the indicator controls.
#include <windows.h>

namespace indicators {

// Registers a window class of this module once; later calls find it and do
// nothing. Throws std::runtime_error when the system refuses it.
void RegisterControlClass(const wchar_t *name, WNDPROC procedure, UINT style);

} // namespace indicators
