#include "ShimRotorLibrary.h"
#include "guard/faults/ForeignThreads.h"
#include "windows.h"

#include <dlfcn.h>

#include <cwchar>

namespace {
std::string rotorLibraryPath;
} // namespace

void ShimUseRotorLibrary(const std::string &path) {
  rotorLibraryPath = path;
}

HMODULE LoadLibraryW(const wchar_t *fileName) {
  if (std::wcscmp(fileName, L"rotor.dll") != 0 || rotorLibraryPath.empty())
    return nullptr;
  return static_cast<HMODULE>(dlopen(rotorLibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL));
}

FARPROC GetProcAddress(HMODULE module, const char *name) {
  return reinterpret_cast<FARPROC>(dlsym(module, name));
}

int FreeLibrary(HMODULE module) {
  return dlclose(module) == 0;
}

DWORD GetLastError() {
  return 0;
}

// No thread watch runs on this shim (it has no threads of the library's to
// note): a load or call's phase logs nothing, as in a program without the
// watch installed.
ForeignPhase::ForeignPhase(std::wstring_view) {}
ForeignPhase::ForeignPhase(std::wstring_view, std::wstring_view) {}
ForeignPhase::~ForeignPhase() {}
