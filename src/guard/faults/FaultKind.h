#pragma once
// What an exception left unhandled inside a guarded call is, for its error.
// The decision rests on the exception code alone, except for the two codes
// that name no single trap (real 64-bit Windows reports SSE traps that way):
// for those, the floating-point status saved with the fault tells which trap
// fired.
#include "guard/faults/ExceptionCodes.h"
#include "guard/floating/TrapBits.h"

#include <cstdint>

enum class FaultKind {
  Other, // named by its code
  AccessViolation,
  Overflow,
  ZeroDivide,
  InvalidOp,
  IntegerDivideByZero,
  IntegerOverflow,
  StackOverflow,
  IllegalInstruction,
  PrivilegedInstruction,
  Breakpoint,
  SingleStep,
  DatatypeMisalignment,
  ArrayBoundsExceeded,
  InPageError,
  GuardPage,
  MsvcCppException,    // a Visual C++ throw
  GccCppException,     // a GCC throw on 64-bit Windows
  DelphiException,     // a Delphi raise
  FreePascalException, // a Free Pascal raise
  DelayLoadModule,     // a delay-loaded DLL that could not be loaded
  DelayLoadFunction,   // a function missing from a delay-loaded DLL
};

// The traps whose flag is set and whose mask is clear, as TrapBit values.
unsigned MxcsrRaisedTraps(std::uint32_t mxcsr);
unsigned X87RaisedTraps(std::uint16_t statusWord, std::uint16_t controlWord);

// code: the exception code; raisedTraps: the traps raised in the saved
// floating-point state (both units together).
FaultKind ClassifyFault(std::uint32_t code, unsigned raisedTraps);
