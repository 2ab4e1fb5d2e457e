#pragma once
// Where the running program, or a module loaded into it, lies.
#include <windows.h>

#include <string>

// The full path of a loaded module (nullptr: the running executable); empty
// when it cannot be had.
std::wstring ModulePath(HMODULE module);

// The full path of the running executable; empty when it cannot be had.
std::wstring ExecutablePath();

// The folder of the running executable, without a trailing separator except
// for a drive's root ("C:" alone would mean that drive's current directory);
// empty when it cannot be had.
std::wstring ProgramFolder();
