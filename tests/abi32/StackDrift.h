#pragma once
// Measures whether a call leaves the stack pointer where it found it.
#include <cstdint>
#include <type_traits>

// Calls call(context) and returns how many bytes ESP moved across the call:
// 0 when every callee removed exactly what it should have. Registers that
// the calling convention preserves are restored from their saved copies
// either way, so a drift is reported instead of breaking this frame.
extern "C" std::int32_t StackDriftAround(void (*call)(void *context), void *context);

template <class Body> std::int32_t StackDrift(Body &&body) {
  return StackDriftAround(
      [](void *context) { (*static_cast<std::remove_reference_t<Body> *>(context))(); }, &body);
}
