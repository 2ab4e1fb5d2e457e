#pragma once
// The boundary between the system's window procedures and the program's own
// message handling. A C++ exception must never unwind through the system's
// frames, so every window procedure of ours runs its handling through
// GuardedDispatch: an escaping error goes to the application's error report
// and the message counts as handled.
#include <windows.h>

// Shows the error report for the exception being handled; never throws.
void ReportEscapedException() noexcept;

template <class Handler> LRESULT GuardedDispatch(Handler &&handler) noexcept {
  try {
    return handler();
  } catch (...) {
    ReportEscapedException();
    return 0;
  }
}
