#pragma once
// Ties a window this program made to the object that manages it.
//
// Window procedures look their object up on every message. A window property
// would do, but under some window managers reading one is a round trip to a
// server process; and the window's own user-data slot cannot be trusted for a
// window somebody else made (a message box, a test's host window, another
// program's window named in a message). So each thread keeps a small table of
// the windows it tied: windows belong to the thread that made them, and only
// windows in the table yield an object.
#include <windows.h>

class TWindowObject;

void TieWindow(HWND window, TWindowObject *object);
void UntieWindow(HWND window);
// The object tied to window on this thread, or nullptr.
TWindowObject *TiedObject(HWND window);
