/*
 * Routes an exception caught at a window procedure's edge to one process-wide handler, or to a
 * message box when none is installed or the handler itself throws.
 */
#include "ControlErrors.h"

#include "conversions/Errors.h"

#include <string>

namespace indicators {
namespace {

// Built at first use, so a handler can be installed even while other files' statics are being
// initialised.
ControlErrorHandler &InstalledHandler() {
  static ControlErrorHandler handler;
  return handler;
}

// An exception_ptr cannot be inspected directly, so it is rethrown and the catch clauses choose
// the text by type.
std::wstring MessageOf(const std::exception_ptr &error) {
  try {
    std::rethrow_exception(error);
  } catch (const Exception &e) {
    return e.Message();
  } catch (const std::exception &e) {
    const std::string narrow = e.what();
    return std::wstring(narrow.begin(), narrow.end());
  } catch (...) {
    return L"Unknown error";
  }
}

void ShowDefault(const std::exception_ptr &error) noexcept {
  try {
    MessageBoxW(nullptr, MessageOf(error).c_str(), L"Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  } catch (...) {
    // Out of memory while building the text: the box itself is the last resort.
    MessageBoxW(nullptr, L"Unknown error", L"Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  }
}

} // namespace

void SetControlErrorHandler(ControlErrorHandler handler) {
  InstalledHandler() = std::move(handler);
}

void ReportControlError(std::exception_ptr error) noexcept {
  if (!InstalledHandler()) {
    ShowDefault(error);
    return;
  }
  try {
    InstalledHandler()(error);
  } catch (...) {
    ShowDefault(std::current_exception());
  }
}

} // namespace indicators
