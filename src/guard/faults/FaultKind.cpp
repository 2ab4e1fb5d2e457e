#include "guard/faults/FaultKind.h"

#include <windows.h>

namespace {

// A code that names no single trap: the raised traps decide, invalid
// operation before zero division before overflow (an instruction raises
// invalid or zero-divide before computing, overflow only after). Underflow,
// inexact and denormal traps are never armed for the call: when only those
// are raised, the foreign code armed them itself, and the code names it. When
// the saved state shows no trap at all, the fault still came from the armed
// ones, and invalid operation is the general one.
FaultKind decodeTraps(unsigned raisedTraps) {
  if (raisedTraps & TrapBit::Invalid)
    return FaultKind::InvalidOp;
  if (raisedTraps & TrapBit::ZeroDivide)
    return FaultKind::ZeroDivide;
  if (raisedTraps & TrapBit::Overflow)
    return FaultKind::Overflow;
  return raisedTraps == 0 ? FaultKind::InvalidOp : FaultKind::Other;
}

} // namespace

unsigned MxcsrRaisedTraps(std::uint32_t mxcsr) {
  return mxcsr & ~(mxcsr >> TrapBit::MxcsrMaskShift) & TrapBit::All;
}

unsigned X87RaisedTraps(std::uint16_t statusWord, std::uint16_t controlWord) {
  return statusWord & ~controlWord & TrapBit::All;
}

FaultKind ClassifyFault(std::uint32_t code, unsigned raisedTraps) {
  switch (code) {
  case EXCEPTION_ACCESS_VIOLATION:
    return FaultKind::AccessViolation;
  case EXCEPTION_FLT_OVERFLOW:
    return FaultKind::Overflow;
  case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    return FaultKind::ZeroDivide;
  // The x87 reports an invalid operation on its own register stack (a push
  // onto a full stack, a pop from an empty one) as a stack check.
  case EXCEPTION_FLT_INVALID_OPERATION:
  case EXCEPTION_FLT_STACK_CHECK:
    return FaultKind::InvalidOp;
  case STATUS_FLOAT_MULTIPLE_TRAPS:
  case STATUS_FLOAT_MULTIPLE_FAULTS:
    return decodeTraps(raisedTraps);
  case EXCEPTION_INT_DIVIDE_BY_ZERO:
    return FaultKind::IntegerDivideByZero;
  case EXCEPTION_INT_OVERFLOW:
    return FaultKind::IntegerOverflow;
  case EXCEPTION_STACK_OVERFLOW:
    return FaultKind::StackOverflow;
  case EXCEPTION_ILLEGAL_INSTRUCTION:
    return FaultKind::IllegalInstruction;
  case EXCEPTION_PRIV_INSTRUCTION:
    return FaultKind::PrivilegedInstruction;
  case EXCEPTION_BREAKPOINT:
    return FaultKind::Breakpoint;
  case EXCEPTION_SINGLE_STEP:
    return FaultKind::SingleStep;
  case EXCEPTION_DATATYPE_MISALIGNMENT:
    return FaultKind::DatatypeMisalignment;
  case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    return FaultKind::ArrayBoundsExceeded;
  case EXCEPTION_IN_PAGE_ERROR:
    return FaultKind::InPageError;
  case EXCEPTION_GUARD_PAGE:
    return FaultKind::GuardPage;
  case ExceptionCode::MsvcCpp:
    return FaultKind::MsvcCppException;
  case ExceptionCode::GccCpp:
    return FaultKind::GccCppException;
  case ExceptionCode::Delphi:
    return FaultKind::DelphiException;
  case ExceptionCode::FreePascal:
    return FaultKind::FreePascalException;
  case ExceptionCode::DelayLoadModule:
    return FaultKind::DelayLoadModule;
  case ExceptionCode::DelayLoadFunction:
    return FaultKind::DelayLoadFunction;
  default:
    return FaultKind::Other;
  }
}
