#pragma once
// The plainest way to reach a rotor library entry, as the floors do it:
// load rotor.dll by name (a loaded library only gains a reference), look the
// entry up, and hand it back; nullptr when either is missing.
#include <windows.h>

using AddFunc = double(WINAPI *)(double, double);
using ReturnTwoStringsFunc = char *(WINAPI *)(char *, char *);
using GetAzimuthFunc = int(WINAPI *)();

template <class Func> Func RotorEntry(const char *name) {
  HMODULE library = LoadLibraryW(L"rotor.dll");
  if (library == nullptr)
    return nullptr;
  return reinterpret_cast<Func>(reinterpret_cast<void *>(GetProcAddress(library, name)));
}
