#pragma once
// Where a software exception came from. RaiseException lies in the system's
// DLLs, so the address such an exception carries names kernelbase.dll, not
// the module that raised it: that is the first module on the stack, walked
// up from the exception's context, that is not one of the system's DLLs. It
// must be read while the exception's frames still stand, at dispatch.
#include <windows.h>

// Whether the exception's own address lies in one of the system's DLLs
// (ntdll, kernelbase, kernel32), its raiser then to be found on the stack;
// never for a stack overflow, when too little stack is left to walk it.
bool RaisedThroughSystem(const EXCEPTION_RECORD &record);

// The first code address on the stack outside the system's DLLs, for an
// exception whose own address lies in one of them (ntdll, kernelbase,
// kernel32); nullptr for any other, for a stack overflow (too little stack
// is left to walk it) and when the walk finds none.
const void *RaiserOutsideSystem(const EXCEPTION_RECORD &record, const CONTEXT &context);
