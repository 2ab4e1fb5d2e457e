#pragma once
// What happens to an exception thrown while an indicator control handles a
// window message, typically from a click handler it raised. An exception must
// not unwind through the system's message dispatch, so each window procedure
// catches everything at its edge and hands it to ReportControlError.
#include <windows.h>

#include <exception>
#include <functional>

namespace indicators {

using ControlErrorHandler = std::function<void(std::exception_ptr error)>;

// Installs where errors go (the application's error report); an empty
// handler restores the default. Without a handler the error's message is
// shown in a task-modal error box, so no error passes unnoticed.
void SetControlErrorHandler(ControlErrorHandler handler);

// Hands one caught error to the handler. Never throws: if the handler throws
// in turn, that error is shown in the default box.
void ReportControlError(std::exception_ptr error) noexcept;

// Runs handle(); an exception it throws is reported and fallback() answers
// the message instead.
template <class Handle, class Fallback>
LRESULT GuardMessage(Handle &&handle, Fallback &&fallback) noexcept {
  try {
    return handle();
  } catch (...) {
    ReportControlError(std::current_exception());
  }
  return fallback();
}

} // namespace indicators
