// The guarded call. An exception the body leaves unhandled reaches the
// guard frame's handler (GuardFrame.h), which has the system unwind the
// body's frames and then jumps back here from the guard frame itself (or,
// where they cannot be unwound, jumps back abandoning them).
// __builtin_setjmp/__builtin_longjmp jump without unwinding anything more;
// the C library's longjmp on 64-bit Windows unwinds through the frames
// instead, and foreign frames without unwind data make that crash.
#include "guard/call/GuardedCall.h"

#include "guard/faults/GuardFrame.h"
#include "guard/faults/RaiseFault.h"
#include "guard/faults/StackGuardPage.h"

namespace {

// An overflow uses up the stack's guard page, whether the foreign code
// handled it or not; without a new one the next overflow would end the
// process.
void restoreStackGuard(const GuardFrame &frame) {
  if (frame.stackOverflowSeen || frame.fault.kind == FaultKind::StackOverflow)
    PutStackGuardPageBelowCaller();
}

void recoverFromFault(GuardFrame &frame) {
  // The abandoned frames, and the system's dispatch, may have added records
  // to the thread's handler list, which point into dead stack after the jump.
  RestoreHandlerChain(frame.callerChain);
  LeaveGuard(frame);
  RestoreFloatingPointAfterFault(frame.callerControl);
  restoreStackGuard(frame);
}

// True when a fault jumped back; frame.fault then says which.
__attribute__((noinline)) bool runArmed(GuardFrame &frame, void (*body)(void *), void *context) {
  if (__builtin_setjmp(frame.jumpBuffer) != 0) {
    recoverFromFault(frame);
    return true;
  }
  frame.callerChain = CurrentHandlerChain();
  EnterGuard(frame);
  ArmFloatingPointTraps(frame.callerControl);
  CallInGuardFrame(frame, body, context);
  RestoreFloatingPointControl(frame.callerControl);
  LeaveGuard(frame);
  restoreStackGuard(frame);
  return false;
}

} // namespace

void RunGuarded(void (*body)(void *context), void *context,
                const FloatingPointControl &callerControl) {
  InstallFaultHandler();
  ReserveDispatchStack();
  GuardFrame frame;
  frame.callerControl = callerControl;
  if (runArmed(frame, body, context))
    RaiseFault(frame.fault);
}

void RunGuarded(void (*body)(void *context), void *context) {
  RunGuarded(body, context, CurrentFloatingPointControl());
}
