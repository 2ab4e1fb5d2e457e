// Builds without Windows exception handling (the 32-bit calling-convention
// test on Linux) call the body directly: they check argument and result
// layouts, not fault handling.
#include "guard/call/GuardedCall.h"

void RunGuarded(void (*body)(void *context), void *context) {
  body(context);
}

void RunGuarded(void (*body)(void *context), void *context, const FloatingPointControl &) {
  body(context);
}
