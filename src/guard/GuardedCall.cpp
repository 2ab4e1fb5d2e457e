// The guarded call. A fault inside the body reaches the process's vectored
// handler (FaultHandler.cpp), which jumps straight back here: the body's
// frames, and the system's dispatch frames below them, are abandoned without
// unwinding. __builtin_setjmp/__builtin_longjmp do exactly that; the C
// library's longjmp on 64-bit Windows unwinds through the frames instead,
// and foreign frames without unwind data make that crash.
#include "GuardedCall.h"

#include "GuardFrame.h"
#include "RaiseFault.h"

#include <malloc.h>

namespace {

// 32-bit x86 keeps the thread's frame handlers in a list on the stack whose
// head is the first word of the thread's information block (fs:[0]). The
// abandoned frames may have added records to it, which point into dead stack
// after the jump back.
void *currentSehChain() {
#if defined(__i386__)
  void *head;
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
#else
  return nullptr;
#endif
}

void restoreSehChain([[maybe_unused]] void *head) {
#if defined(__i386__)
  asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
#endif
}

void recoverFromFault(GuardFrame &frame) {
  restoreSehChain(frame.callerSehChain);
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
  frame.callerSehChain = currentSehChain();
  EnterGuard(frame);
  ArmFloatingPointTraps(frame.callerControl);
  body(context);
  DeliverPendingX87Trap();
  RestoreFloatingPointControl(frame.callerControl);
  LeaveGuard(frame);
  return false;
}

} // namespace

void RunGuarded(void (*body)(void *context), void *context) {
  InstallFaultHandler();
  GuardFrame frame{};
  frame.callerControl = CurrentFloatingPointControl();
  if (runArmed(frame, body, context))
    RaiseFault(frame.fault);
}
