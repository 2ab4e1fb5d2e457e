// The guarded call. An exception the body leaves unhandled reaches the
// guard frame's handler (GuardFrame.h), which jumps straight back here: the
// body's frames, and the system's dispatch frames below them, are abandoned
// without unwinding. __builtin_setjmp/__builtin_longjmp do exactly that; the
// C library's longjmp on 64-bit Windows unwinds through the frames instead,
// and foreign frames without unwind data make that crash.
#include "GuardedCall.h"

#include "GuardFrame.h"
#include "RaiseFault.h"

#include <malloc.h>

namespace {

void recoverFromFault(GuardFrame &frame) {
  // The abandoned frames, and the system's dispatch, may have added records
  // to the thread's handler list, which point into dead stack after the jump.
  RestoreHandlerChain(frame.callerChain);
  LeaveGuard(frame);
  RestoreFloatingPointAfterFault(frame.callerControl);
  // The overflow used up the stack's guard page; without a new one the next
  // overflow would end the process.
  if (frame.fault.kind == FaultKind::StackOverflow)
    _resetstkoflw();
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
  return false;
}

} // namespace

void RunGuarded(void (*body)(void *context), void *context) {
  InstallFaultHandler();
  GuardFrame frame;
  frame.callerControl = CurrentFloatingPointControl();
  if (runArmed(frame, body, context))
    RaiseFault(frame.fault);
}
