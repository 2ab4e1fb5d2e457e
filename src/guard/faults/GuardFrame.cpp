// The guard frames of this thread: which one is innermost, what a fault
// leaves in it, and the way back to it.
#include "guard/faults/GuardFrame.h"
#include "guard/faults/RaiserOnStack.h"

namespace {

// This thread's innermost guarded call, read at every call and by the
// handler at every exception of the process.
const ThreadSlot<GuardFrame> &activeFrame() {
  static const ThreadSlot<GuardFrame> slot;
  return slot;
}

// The floating-point traps the fault's context shows raised.
unsigned raisedTraps(const CONTEXT &context) {
#if defined(__x86_64__)
  if ((context.ContextFlags & CONTEXT_FLOATING_POINT) != CONTEXT_FLOATING_POINT)
    return 0;
  return MxcsrRaisedTraps(context.MxCsr) |
         X87RaisedTraps(context.FltSave.StatusWord, context.FltSave.ControlWord);
#else
  unsigned traps = 0;
  if ((context.ContextFlags & CONTEXT_FLOATING_POINT) == CONTEXT_FLOATING_POINT)
    traps |= X87RaisedTraps(static_cast<std::uint16_t>(context.FloatSave.StatusWord),
                            static_cast<std::uint16_t>(context.FloatSave.ControlWord));
  if ((context.ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS) {
    // The extended registers are an FXSAVE image; MXCSR lies at byte 24.
    std::uint32_t mxcsr;
    __builtin_memcpy(&mxcsr, context.ExtendedRegisters + 24, sizeof mxcsr);
    traps |= MxcsrRaisedTraps(mxcsr);
  }
  return traps;
#endif
}

void readThrownObject(RecordedFault &fault) {
  ReadThrownObject(fault.code, fault.parameters, fault.parameterCount, fault.thrown);
}

[[noreturn]] void jumpBack(GuardFrame &frame) {
  activeFrame().Set(frame.enclosing);
  __builtin_longjmp(frame.jumpBuffer, 1);
}

} // namespace

GuardFrame *ActiveGuardFrame() {
  return activeFrame().Get();
}

void EnterGuard(GuardFrame &frame) {
  frame.enclosing = activeFrame().Get();
  activeFrame().Set(&frame);
}

void LeaveGuard(GuardFrame &frame) {
  activeFrame().Set(frame.enclosing);
}

void *CurrentHandlerChain() {
  return ThreadInformationBlock()->ExceptionList;
}

void RestoreHandlerChain(void *head) {
  ThreadInformationBlock()->ExceptionList = static_cast<EXCEPTION_REGISTRATION_RECORD *>(head);
}

void TakeException(GuardFrame &frame, const EXCEPTION_RECORD &exception, const CONTEXT &context) {
  if (frame.unwinding)
    AbandonFrames(frame);
  RecordEscapingFault(frame.fault, exception, context);
  frame.unwinding = true;
}

void ReturnAfterUnwind(GuardFrame &frame) {
  jumpBack(frame);
}

void RecordFault(RecordedFault &fault, const EXCEPTION_RECORD &record, const CONTEXT &context) {
  fault.code = record.ExceptionCode;
  fault.kind = ClassifyFault(record.ExceptionCode, raisedTraps(context));
  fault.codeAddress = record.ExceptionAddress;
  fault.raiser = RaiserOutsideSystem(record, context);
  fault.raiserNotFound = fault.raiser == nullptr && RaisedThroughSystem(record);
  fault.parameterCount = record.NumberParameters < EXCEPTION_MAXIMUM_PARAMETERS
                             ? record.NumberParameters
                             : EXCEPTION_MAXIMUM_PARAMETERS;
  for (std::uint32_t i = 0; i < fault.parameterCount; ++i)
    fault.parameters[i] = record.ExceptionInformation[i];
}

void RecordEscapingFault(RecordedFault &fault, const EXCEPTION_RECORD &record,
                         const CONTEXT &context) {
  RecordFault(fault, record, context);
  readThrownObject(fault);
}

void AbandonFrames(GuardFrame &frame) {
  // Unless the frame's handler took it already, the fault is the one the
  // vectored handler recorded just now, its exception still being
  // dispatched.
  if (!frame.unwinding)
    readThrownObject(frame.fault);
  frame.fault.cleanupSkipped = true;
  jumpBack(frame);
}
