/*
 * Throws the C++ exception that matches a recorded fault, chosen by its kind. An access violation
 * alone carries details: the code address, the file name of the module there, the access tried and
 * the data address.
 */
#include "RaiseFault.h"

#include "GuardErrors.h"
#include "conversions/Errors.h"

#include <windows.h>

namespace {

EAccessViolation::Access accessOf(std::uintptr_t accessType) {
  switch (accessType) {
  case EXCEPTION_WRITE_FAULT:
    return EAccessViolation::Access::Write;
  case EXCEPTION_EXECUTE_FAULT:
    return EAccessViolation::Access::Execute;
  // Read faults land here, and so does any other value.
  default:
    return EAccessViolation::Access::Read;
  }
}

std::wstring modulePath(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0)
      return L"";
    // A truncated path returns the full buffer size, so only a smaller length proves the path is
    // whole.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2); // truncated: try again with more room
  }
}

} // namespace

std::wstring ModuleFileNameAt(const void *address) {
  // Asked about no address at all, the system names the program itself.
  if (address == nullptr)
    return L"";
  HMODULE module = nullptr;
  // The reference count stays as it was, so the handle needs no FreeLibrary.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module))
    return L"";
  const std::wstring path = modulePath(module);
  // Without a separator, npos + 1 wraps to 0 and keeps the whole string, even an empty one.
  return path.substr(path.find_last_of(L"\\/") + 1);
}

void RaiseFault(const RecordedFault &fault) {
  switch (fault.kind) {
  case FaultKind::AccessViolation:
    throw EAccessViolation(fault.codeAddress, ModuleFileNameAt(fault.codeAddress),
                           accessOf(fault.accessType), fault.dataAddress);
  case FaultKind::Overflow:
    throw EOverflow();
  case FaultKind::ZeroDivide:
    throw EZeroDivide();
  case FaultKind::IntegerDivideByZero:
    throw EDivByZero();
  case FaultKind::IntegerOverflow:
    throw EIntOverflow();
  case FaultKind::StackOverflow:
    throw EStackOverflow();
  case FaultKind::InvalidOp:
  case FaultKind::NotOurs:
    break;
  }
  // Reached by both kinds above and any unlisted value, so the function never returns, as
  // [[noreturn]] demands.
  throw EInvalidOp();
}
