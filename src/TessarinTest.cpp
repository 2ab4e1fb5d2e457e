// The program's entry: start the application object, create the test window
// from its stored layout and run the message loop until it is closed.
#include "SafeDllSearch.h"
#include "forms/Application.h"
#include "uTessarinTest.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Before anything could load a library: no rotor.dll from the current folder.
  RemoveCurrentDirectoryFromDllSearch();
  try {
    Application.Initialize();
    Application.MainFormOnTaskBar = true;
    Application.CreateForm(Form6);
    Application.Run();
  } catch (...) {
    // Only a stored layout that does not fit its form gets here, at start-up.
    Application.HandleException();
    return 1;
  }
  return 0;
}
