#pragma once
// Access to the rotor library, rotor.dll, one plain function per entry.
// Each call loads the library by its bare file name, looks up its own entry
// and calls it. When the library or the entry is missing, the call returns a
// neutral value (false, 0, 0.0) or leaves the buffers alone, and raises
// nothing. A fault inside an entry is raised as an exception (see Errors.h),
// and so is an entry that broke its contract with the call: wrote outside a
// text buffer, or did not keep the calling convention (EContractBreach, see
// guard/EntryCall.h).
#include "conversions/TextBuffer.h"

#include <cstdint>

// Entry "Version": fills Str1 with the version text, numChar := its number.
bool Version(TextBuffer &Str1, std::int32_t &numChar);
// Entry "Multiply".
double Multiply(double a, double b);
// Entry "getAzimuth".
std::int32_t getAzimuth();
// Entry "Add".
double AddDouble(double a, double b);
// Entry "ReturnTwoStrings": fills both buffers.
void ReturnTwoStrings(TextBuffer &Str1, TextBuffer &Str2);
// Entry "ANDER".
bool ANDER(bool a, bool b);
