// The program's entry: start the application object, create the test window
// from its stored layout and run the message loop until it is closed.
#include "SafeDllSearch.h"
#include "forms/Application.h"
#include "uTessarinTest.h"
#include "watch/HungCallNotice.h"
#include "watch/ThreadFaultNotice.h"

#include <windows.h>

#include <cstdlib>

// The run-time library's default terminate handler names the exception's type,
// which links a 46 KB demangler into the program, for a message that a window
// program cannot show anyway: end at once instead.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  std::abort();
}
} // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Before anything could load a library: no rotor.dll from the current folder.
  RemoveCurrentDirectoryFromDllSearch();
  try {
    Application.Initialize();
    // A library call that does not return is named from a thread of its own.
    const HungCallNotice hungCallNotice(Application.Title, TT_HUNG_CALL_NOTICE_MS);
    // A fault on a thread the library started is named, and ends that thread only.
    const ThreadFaultNotice threadFaultNotice;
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
