#pragma once
// Runs a piece of foreign code (an entry of a library the program does not
// control) so that a fault inside it becomes an ordinary exception:
//   - the processor's floating-point overflow, zero-division and
//     invalid-operation traps are armed for the length of the call only;
//   - a trap raised inside throws EOverflow, EZeroDivide or EInvalidOp;
//   - an access violation inside throws EAccessViolation;
// and the floating-point state is restored either way. Other exceptions are
// not touched. Calls on one thread at a time; nested calls are not supported.
#include <type_traits>

// body(context) is the foreign call; it must not throw C++ exceptions.
void RunGuarded(void (*body)(void *context), void *context);

template <class Body> void Guarded(Body &&body) {
  RunGuarded([](void *context) { (*static_cast<std::remove_reference_t<Body> *>(context))(); },
             &body);
}
