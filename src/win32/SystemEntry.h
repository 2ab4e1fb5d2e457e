#pragma once
// An entry of a system DLL looked up at run time: for entries only newer
// systems have, and for DLLs the program needs only now and then, loaded
// from the system folder (never another folder's copy) on first use.
#include <windows.h>

// The entry name of module as a function of type Function, or nullptr where
// this system lacks it.
template <class Function> Function SystemEntry(const wchar_t *module, const char *name) {
  HMODULE handle = GetModuleHandleW(module);
  if (handle == nullptr)
    handle = LoadLibraryExW(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (handle == nullptr)
    return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(handle, name)));
}
