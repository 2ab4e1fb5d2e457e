// The guard frame on 64-bit Windows: a small trampoline whose unwind data
// names the frame's handler. The system finds it by unwinding from the fault
// through the foreign code's frames, after offering the exception to each of
// their own handlers. The handler then unwinds those frames for real, as a
// language's handler does before it runs its except block, to a landing in
// the trampoline.
#include "guard/faults/GccUnwind.h"
#include "guard/faults/GuardFrame.h"
#include "guard/faults/UnwindStep.h"

#if !defined(__x86_64__) || !defined(_WIN32)
#error "this is the 64-bit Windows guard frame"
#endif

extern "C" {
void GuardTrampoline(void (*body)(void *), void *context, GuardFrame *frame);
extern const char GuardTrampolineLanding[];
extern const char GuardTrampolineEnd[];
[[noreturn]] void guardFrameUnwound(GuardFrame *frame);
EXCEPTION_DISPOSITION guardFrameHandler(EXCEPTION_RECORD *exception, void *establisherFrame,
                                        CONTEXT *context, void *dispatcherContext);
}

// The frame's address is kept at 32(%rsp), above the body's home space; the
// trampoline's established frame is its stack pointer after the prologue.
constexpr std::uintptr_t FrameSlot = 32;

asm(R"(
  .text
  .globl GuardTrampoline
  .def GuardTrampoline; .scl 2; .type 32; .endef
  .seh_proc GuardTrampoline
GuardTrampoline:
  subq $40, %rsp
  .seh_stackalloc 40
  .seh_handler guardFrameHandler, @except
  .seh_endprologue
  movq %r8, 32(%rsp)
  movq %rcx, %rax
  movq %rdx, %rcx
  callq *%rax
  nop
  addq $40, %rsp
  ret
  .globl GuardTrampolineLanding
GuardTrampolineLanding:
  movq 32(%rsp), %rcx
  callq guardFrameUnwound
  int3
  .globl GuardTrampolineEnd
GuardTrampolineEnd:
  .seh_endproc
)");

namespace {

GuardFrame *frameAt(std::uintptr_t establisherFrame) {
  return *reinterpret_cast<GuardFrame **>(establisherFrame + FrameSlot);
}

bool inTrampoline(DWORD64 rip) {
  return rip >= reinterpret_cast<DWORD64>(&GuardTrampoline) &&
         rip < reinterpret_cast<DWORD64>(GuardTrampolineEnd);
}

} // namespace

// The unwind calls every handler between the fault and the trampoline's
// frame with the exception marked as unwinding, then goes on at the landing
// with the stack pointer as in the trampoline's body.
extern "C" EXCEPTION_DISPOSITION
guardFrameHandler(EXCEPTION_RECORD *exception, void *establisherFrame, CONTEXT *context, void *) {
  if ((exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0)
    return ExceptionContinueSearch;
  GuardFrame &frame = *frameAt(reinterpret_cast<std::uintptr_t>(establisherFrame));
  TakeException(frame, *exception, *context);
  AimGccUnwind(*exception, establisherFrame, GuardTrampolineLanding);
  RtlUnwindEx(establisherFrame, const_cast<char *>(GuardTrampolineLanding), exception, nullptr,
              &frame.unwindContext, nullptr);
  ReturnAfterUnwind(frame); // not reached: the unwind goes on at the landing
}

extern "C" void guardFrameUnwound(GuardFrame *frame) {
  ReleaseGccException(frame->fault.code, frame->fault.parameters[0]);
  ReturnAfterUnwind(*frame);
}

void CallInGuardFrame(GuardFrame &frame, void (*body)(void *), void *context) {
  GuardTrampoline(body, context, &frame);
}

// Unwinds as the system's dispatch does (UnwindStep.h). The frame is
// reached when the walk comes to the trampoline holding it; it is lost when
// the walk leaves the thread's stack, returns to address 0 (a call of address
// 0 faults there, and is unwound as a leaf) or does not move up the stack
// (every frame unwound pops at least its return address), however deep the
// stack (an overflow's recursion is thousands of frames deep).
bool FrameReachable(GuardFrame &frame, const CONTEXT &context) {
  const NT_TIB *tib = ThreadInformationBlock();
  const auto low = reinterpret_cast<DWORD64>(tib->StackLimit);
  const auto high = reinterpret_cast<DWORD64>(tib->StackBase);
  CONTEXT &walk = frame.unwindScratch;
  walk = context;
  for (DWORD64 below = 0;;) {
    if (walk.Rsp < low || walk.Rsp + 8 > high || (walk.Rsp & 7) != 0 || walk.Rsp <= below ||
        (walk.Rip == 0 && below != 0))
      return false;
    below = walk.Rsp;
    if (inTrampoline(walk.Rip))
      return frameAt(walk.Rsp) == &frame;
    UnwindOneFrame(walk);
  }
}
