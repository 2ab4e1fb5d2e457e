// The C run-time's _resetstkoflw does this job, but some run-times put the
// guard page on the page the caller runs on, where the frames above it live
// too: until this thread touches that page again, another thread that reads
// an object there (the hung-call watcher reads the program's state on the
// main thread's stack) meets the guard page, which is not on its own stack,
// and the process ends. So the page just below the caller, as Windows' own
// run-time does.
#include "guard/faults/StackGuardPage.h"

#include "win32/ThreadBlock.h"

#include <windows.h>

namespace {

std::uintptr_t roundUp(std::uintptr_t value, std::uintptr_t unit) {
  return (value + unit - 1) / unit * unit;
}

std::uintptr_t systemPageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

} // namespace

std::optional<std::uintptr_t> StackGuardPageBelow(std::uintptr_t stackPointer,
                                                  std::uintptr_t reservationBase,
                                                  std::uint32_t guaranteeBytes,
                                                  std::uintptr_t pageSize) {
  const std::uintptr_t lowestGuard = reservationBase + pageSize + roundUp(guaranteeBytes, pageSize);
  const std::uintptr_t callerPage = stackPointer / pageSize * pageSize;
  if (callerPage < lowestGuard + pageSize)
    return std::nullopt;
  return callerPage - pageSize;
}

bool PutStackGuardPageBelowCaller() {
  const std::uintptr_t pageSize = systemPageSize();
  const auto guard =
      StackGuardPageBelow(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)),
                          StackReservationBase(), StackGuarantee(), pageSize);
  if (!guard)
    return false;
  auto *page = reinterpret_cast<volatile char *>(*guard);
  // The page may never have been committed, when the overflow that used up
  // the guard page ended above it.
  DWORD previous = 0;
  if (VirtualAlloc(const_cast<char *>(page), pageSize, MEM_COMMIT, PAGE_READWRITE) == nullptr ||
      !VirtualProtect(const_cast<char *>(page), pageSize, PAGE_READWRITE | PAGE_GUARD, &previous))
    return false;
  // Touched by this thread, the guard page moves one page down the way the
  // stack grows, and the thread's stack limit follows it. Left where it is,
  // with the limit below it, it is not where the system looks when it
  // writes an exception's records onto the stack: Wine then writes them
  // onto the guard page itself, and the process ends.
  (void)page[0];
  return true;
}
