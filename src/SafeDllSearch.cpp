#include "SafeDllSearch.h"

#include <windows.h>

#include <string>

std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0)
      return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2); // truncated: try again with more room
  }
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos)
    return {};
  const bool driveRoot = separator > 0 && path[separator - 1] == L':';
  return path.substr(0, driveRoot ? separator + 1 : separator);
}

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
