#include "SafeDllSearch.h"

#include "win32/ProgramFolder.h"

#include <windows.h>

#include <string>

void RemoveCurrentDirectoryFromDllSearch() {
  // A non-empty DLL directory takes the current directory's place in the
  // search order; the application folder, the system folders and PATH are
  // still searched. Naming the program's own folder adds nothing new to the
  // search. SetDllDirectoryW(L"") would be the documented way, but Wine
  // ignores the empty string, and SetDefaultDllDirectories would drop PATH.
  const std::wstring folder = ProgramFolder();
  if (folder.empty() || !SetDllDirectoryW(folder.c_str()))
    SetDllDirectoryW(L""); // still removes it on Windows
}
