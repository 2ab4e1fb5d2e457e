#pragma once
// Runs a piece of foreign code (an entry of a library the program does not
// control) so that a fault inside it becomes an ordinary exception:
//   - the processor's floating-point overflow, zero-division and
//     invalid-operation traps are armed for the length of the call only
//     (underflow, inexact and denormal operands never trap);
//   - a trap raised inside throws EOverflow, EZeroDivide or EInvalidOp;
//   - an access violation inside throws EAccessViolation;
//   - an integer division fault throws EDivByZero or EIntOverflow, and a
//     stack overflow EStackOverflow (GuardErrors.h);
// and the floating-point control is restored either way, its status flags
// cleared. Other exceptions are not touched, and faults on other threads or
// outside the call are left to the system. A guarded call may run inside
// another on the same thread; a fault belongs to the innermost.
#include <type_traits>

// body(context) is the foreign call; it must not throw C++ exceptions.
void RunGuarded(void (*body)(void *context), void *context);

template <class Body> void Guarded(Body &&body) {
  RunGuarded([](void *context) { (*static_cast<std::remove_reference_t<Body> *>(context))(); },
             &body);
}
