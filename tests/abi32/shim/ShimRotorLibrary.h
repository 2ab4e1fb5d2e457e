#pragma once
// Chooses which i386 shared object LoadLibraryW(L"rotor.dll") opens.
// An empty path means that no rotor library is found.
#include <string>

void ShimUseRotorLibrary(const std::string &path);
