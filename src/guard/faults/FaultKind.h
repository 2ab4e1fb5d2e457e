#pragma once
// What an exception left unhandled inside a guarded call is, for its error.
// The decision rests on the exception code alone, except for the two codes
// that name no single trap (real 64-bit Windows reports SSE traps that way):
// for those, the floating-point status saved with the fault tells which trap
// fired.
#include "ExceptionCodes.h"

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

// Trap bits in the layout shared by the x87 status word, the x87 control
// word's masks and MXCSR (flags in bits 0-5, masks in bits 7-12).
namespace TrapBit {
constexpr unsigned Invalid = 0x01;
constexpr unsigned Denormal = 0x02;
constexpr unsigned ZeroDivide = 0x04;
constexpr unsigned Overflow = 0x08;
constexpr unsigned Underflow = 0x10;
constexpr unsigned Inexact = 0x20;
constexpr unsigned All = 0x3F;
constexpr unsigned MxcsrMaskShift = 7; // MXCSR's masks lie 7 bits above its flags
} // namespace TrapBit

// The traps whose flag is set and whose mask is clear, as TrapBit values.
unsigned MxcsrRaisedTraps(std::uint32_t mxcsr);
unsigned X87RaisedTraps(std::uint16_t statusWord, std::uint16_t controlWord);

// code: the exception code; raisedTraps: the traps raised in the saved
// floating-point state (both units together).
FaultKind ClassifyFault(std::uint32_t code, unsigned raisedTraps);
