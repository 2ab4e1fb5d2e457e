#pragma once
// A stand-in for the few Win32 names the rotor library's wrappers use, so that
// they build for 32-bit Linux and runs its calls with the real i386 stdcall
// layout. The "library" is an i386 shared object chosen by the test
// (ShimRotorLibrary.h); loading goes through dlopen.
#include <cstdint>

#define WINAPI __attribute__((stdcall))

using HMODULE = struct ShimModule *;
using DWORD = unsigned long;
using FARPROC = std::intptr_t(WINAPI *)();

// Loads the test's chosen shared object when asked for "rotor.dll"; null for
// any other name or when the test chose none.
HMODULE LoadLibraryW(const wchar_t *fileName);
FARPROC GetProcAddress(HMODULE module, const char *name);
int FreeLibrary(HMODULE module);
// The error of the last failed load: always 0 here, no system error codes.
DWORD GetLastError();
