#pragma once
// What a guarded call shares with the exception handlers: where to jump back
// to, and what they saw. One frame per active call, on the caller's stack.
//
// An exception raised inside the call goes first to the foreign code's own
// handlers, as in any host: its frame handlers, its vectored handlers. Only
// what they leave reaches the frame's own handler (GuardFrameX86.cpp,
// GuardFrameX64.cpp), which records it, unwinds the foreign frames as the
// system does for any handler that takes an exception (their finally blocks,
// termination handlers and destructors run) and jumps back. A process-wide
// vectored handler (FaultHandler.cpp) takes an exception at once, abandoning
// the frames without unwinding, only when the system could not walk from it
// back to the frame (the foreign code broke its handler chain or its stack)
// or has too little stack left to try, since then nothing would ever reach
// the frame; so does the frame's handler when the unwind itself raised. The
// frames themselves, which is innermost and what a fault leaves in one, are
// GuardFrame.cpp's.
#include "guard/faults/FaultKind.h"
#include "guard/faults/ThrownObject.h"
#include "guard/floating/FloatingPointState.h"
#include "win32/ThreadBlock.h"

#include <windows.h>

#include <cstdint>

struct RecordedFault {
  FaultKind kind = FaultKind::Other;
  std::uint32_t code = 0;
  const void *codeAddress = nullptr;
  // For an exception raised through the system's DLLs, the first address on
  // the stack outside them, taken while the stack still held it
  // (RaiserOnStack.h); else nullptr.
  const void *raiser = nullptr;
  // Raised through the system's DLLs, and no raiser found on the stack.
  bool raiserNotFound = false;
  std::uint32_t parameterCount = 0;
  std::uintptr_t parameters[EXCEPTION_MAXIMUM_PARAMETERS] = {};
  // The foreign frames were abandoned without unwinding: their clean-up did
  // not run.
  bool cleanupSkipped = false;
  // For an escaping exception of a language's run-time, its object's type
  // and message, read while the exception still stood.
  ThrownObject thrown;
};

struct GuardFrame {
#if defined(__i386__)
  // The frame's record on the thread's handler chain (fs:[0]): the next
  // record, then the handler. The system passes the record's address to the
  // handler, so it comes first.
  void *chainNext = nullptr;
  void *chainHandler = nullptr;
#else
  // Room to unwind a fault's context in without using the stack, which may
  // have just overflowed: one for the look at whether the frame is
  // reachable, one for the system's unwind of the foreign frames (a clean-up
  // may raise and handle an exception of its own meanwhile, and be looked at).
  CONTEXT unwindScratch;
  CONTEXT unwindContext;
#endif
  void *jumpBuffer[5];         // for __builtin_setjmp / __builtin_longjmp
  void *callerChain = nullptr; // the thread's handler list before the call
  FloatingPointControl callerControl;
  RecordedFault fault;
  GuardFrame *enclosing = nullptr;
  bool unwinding = false;         // the frame's handler took an exception
  bool stackOverflowSeen = false; // the call met a stack overflow, handled or not
};

// Installs the process's vectored handler on first use; it stays for the rest
// of the process.
void InstallFaultHandler();

// Has the system keep enough of this thread's stack for its exception
// dispatch when the stack overflows, so that the foreign code's own handlers
// can take a stack overflow as any other exception. Once per thread: later
// calls only read what the thread already keeps.
void ReserveDispatchStack();

// Between these two the frame is this thread's innermost guarded call.
void EnterGuard(GuardFrame &frame);
void LeaveGuard(GuardFrame &frame);
// This thread's innermost guarded call, or nullptr.
GuardFrame *ActiveGuardFrame();

// Calls body(context) with the frame's own handler beneath it: every
// exception the body leaves unhandled is recorded in the frame and jumps back
// to frame.jumpBuffer.
void CallInGuardFrame(GuardFrame &frame, void (*body)(void *), void *context);

// Whether the system's dispatch, starting from context (a fault's, on this
// thread), reaches the frame's handler.
bool FrameReachable(GuardFrame &frame, const CONTEXT &context);

// The thread's handler list (the first word of its information block): on
// 32-bit x86 the chain of frame handlers, on x64 records Wine's dispatcher
// keeps while it runs a handler. A jump back abandons the frames that added
// to it, so it is put back after every recovery.
void *CurrentHandlerChain();
void RestoreHandlerChain(void *head);

// What the frame's handler does with an exception that reached it: records
// it, for the handler to unwind the foreign frames next and then call
// ReturnAfterUnwind. An exception that reaches it while it unwinds came from
// the foreign code's clean-up: the unwind is given up, the frames abandoned,
// and this jumps back at once, keeping the exception that started it.
void TakeException(GuardFrame &frame, const EXCEPTION_RECORD &record, const CONTEXT &context);

// Jumps back to the frame, leaving it, once its handler has unwound the
// foreign frames.
[[noreturn]] void ReturnAfterUnwind(GuardFrame &frame);

// Records in fault what the exception says of itself, with the floating-point
// traps its context shows raised.
void RecordFault(RecordedFault &fault, const EXCEPTION_RECORD &record, const CONTEXT &context);

// RecordFault for an exception that nothing of the foreign code's took: with
// what its object says of itself, read now, while the exception's frames and
// object still stand. The readers' cost is paid only here, not for the
// exceptions the foreign code handles itself.
void RecordEscapingFault(RecordedFault &fault, const EXCEPTION_RECORD &record,
                         const CONTEXT &context);

// Jumps back to the frame, leaving it, without unwinding what lies between:
// the foreign frames' clean-up does not run.
[[noreturn]] void AbandonFrames(GuardFrame &frame);
