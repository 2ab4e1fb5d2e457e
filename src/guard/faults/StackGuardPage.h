#pragma once
// Putting the stack's guard page back after a stack overflow used it up.
#include <cstdint>
#include <optional>

// Where the guard page goes for a thread whose stack pointer is at
// stackPointer: the page just below the one the stack pointer is on, so that
// it never holds a live frame. None when that page would fall into what the
// system keeps at the stack's end (the page at the reservation's very end and
// the guarantee above it): the stack then has no room left for a guard page.
std::optional<std::uintptr_t> StackGuardPageBelow(std::uintptr_t stackPointer,
                                                  std::uintptr_t reservationBase,
                                                  std::uint32_t guaranteeBytes,
                                                  std::uintptr_t pageSize);

// Makes that page of the running thread's stack a guard page, and then the
// system's own, as the stack grows into it. False when there is no room for
// it or the system refuses.
bool PutStackGuardPageBelowCaller();
