// Placeholder until the guarded call is written.
#include "GuardedCall.h"

void RunGuarded(void (*body)(void *context), void *context) {
  body(context);
}
