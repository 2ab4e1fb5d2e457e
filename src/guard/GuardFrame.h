#pragma once
// What a guarded call shares with the fault handler: where to jump back to,
// and what the handler saw. One frame per active call, on the caller's stack.
#include "FaultKind.h"
#include "FloatingPointState.h"

#include <cstdint>

struct RecordedFault {
  FaultKind kind = FaultKind::NotOurs;
  const void *codeAddress = nullptr;
  // For an access violation: 0 read, 1 write, 8 execute; and the address.
  std::uintptr_t accessType = 0;
  const void *dataAddress = nullptr;
};

struct GuardFrame {
  void *jumpBuffer[5]; // for __builtin_setjmp / __builtin_longjmp
  FloatingPointControl callerControl;
  RecordedFault fault;
  void *callerSehChain = nullptr; // 32-bit x86 only
  GuardFrame *enclosing = nullptr;
};

// Installs the process's fault handler on first use; it stays for the rest
// of the process.
void InstallFaultHandler();

// Between these two, a fault of a kind the handler takes, raised on this
// thread, records itself in the frame and jumps back to frame.jumpBuffer.
// The handler leaves the frame itself before it jumps.
void EnterGuard(GuardFrame &frame);
void LeaveGuard(GuardFrame &frame);
