#pragma once
#include <string>

// Takes the current directory out of the DLL search order, so that a
// rotor.dll lying in whatever folder the program was started from is not
// loaded. The program's own folder, the system folders and PATH stay.
void RemoveCurrentDirectoryFromDllSearch();

// The folder of the running executable, without a trailing separator except
// for a drive's root ("C:" alone would mean that drive's current directory);
// empty when it cannot be had.
std::wstring ProgramFolder();
