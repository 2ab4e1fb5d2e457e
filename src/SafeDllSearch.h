#pragma once
// Takes the current directory out of the DLL search order, so that a
// rotor.dll lying in whatever folder the program was started from is not
// loaded. The program's own folder, the system folders and PATH stay.
void RemoveCurrentDirectoryFromDllSearch();
