#pragma once
// Runs a piece of foreign code (an entry of a library the program does not
// control) so that a fault inside it becomes an ordinary exception:
//   - the processor's floating-point overflow, zero-division and
//     invalid-operation traps are armed for the length of the call only
//     (underflow, inexact and denormal operands never trap);
//   - an exception the foreign code leaves unhandled becomes an error: a trap
//     throws EOverflow, EZeroDivide or EInvalidOp, an access violation
//     EAccessViolation, an integer division fault EDivByZero or
//     EIntOverflow, a stack overflow EStackOverflow, and every other kind
//     its own error naming it (GuardErrors.h);
//   - what the foreign code handles itself (its own frame or vectored
//     handlers) stays its own, as in any host: the guard sees only what
//     reaches its frame;
// and the floating-point control is restored either way, its status flags
// cleared. Exceptions on other threads or outside the call are left to the
// system, or to the thread watch (ForeignThreads.h) while one is installed.
// A guarded call may run inside another on the same thread; an exception
// belongs to the innermost.
#include <type_traits>

struct FloatingPointControl;

// body(context) is the foreign call; it must not throw C++ exceptions. It
// runs under exactly ArmedControl(callerControl), and the control is put back
// to callerControl, its status flags cleared, however the call ends:
// callerControl is the current control, or the one from before an armed
// scope the call runs in (FloatingPointState.h).
void RunGuarded(void (*body)(void *context), void *context);
void RunGuarded(void (*body)(void *context), void *context,
                const FloatingPointControl &callerControl);

// Calls the body that context points at: what RunGuarded runs for Guarded.
template <class Body> void CallGuardedBody(void *context) {
  (*static_cast<std::remove_reference_t<Body> *>(context))();
}

template <class Body> void Guarded(Body &&body) {
  RunGuarded(&CallGuardedBody<Body>, &body);
}

template <class Body> void Guarded(Body &&body, const FloatingPointControl &callerControl) {
  RunGuarded(&CallGuardedBody<Body>, &body, callerControl);
}
