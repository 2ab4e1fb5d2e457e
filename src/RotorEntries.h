#pragma once
// The six entries of rotor.dll, each described once: the name the program
// looks up, its wrapper in TessarinLibrary.h, the size of its arguments on
// 32-bit x86 (the N of a stdcall "Name@N") and, in parentheses, its
// description: the kind of its arguments (which says how it is called, how
// its call is written and where its start values come from; rotorcheck's
// ArgumentKinds.h) and the controls the window shows its answer in, one per
// text it shows.
// Everything that names the entries is made from this list: the wrappers'
// lookups, rotorcheck's checks, calls, case files and usage text, and the
// tests that hold the wrappers and the sample library to it. Portable: no
// Windows code.
#define TESSARIN_ENTRIES(ENTRY)                                                                    \
  ENTRY(Version, Version, 4, (OneText, "message box"))                                             \
  ENTRY(Multiply, Multiply, 16, (TwoDoubles, "ebResult"))                                          \
  ENTRY(getAzimuth, getAzimuth, 0, (NoArguments, "lblGetAzimuth"))                                 \
  ENTRY(Add, AddDouble, 16, (TwoDoubles, "ebResult"))                                              \
  ENTRY(ReturnTwoStrings, ReturnTwoStrings, 8, (TwoTexts, "lblString1", "lblString2"))             \
  ENTRY(ANDER, ANDER, 8, (TwoFlags, "ledResult"))
