// The guard frame on 32-bit x86: a record on the thread's handler chain,
// whose head is the first word of the thread's information block (fs:[0]).
// The foreign code's own records lie below it, so the system offers every
// exception to them first. What they leave, the frame's handler unwinds as a
// language's handler does before it runs its except block: every record
// above the frame's is called once more, marked as unwinding, and taken off
// the chain.
#include "guard/faults/GuardFrame.h"

#if !defined(__i386__)
#error "this is the 32-bit x86 guard frame"
#endif

namespace {

struct ChainRecord {
  ChainRecord *next;
  void *handler;
};

// The chain's end, as the system marks it.
ChainRecord *const chainEnd = reinterpret_cast<ChainRecord *>(~std::uintptr_t{0});

extern "C" EXCEPTION_DISPOSITION __cdecl guardFrameHandler(EXCEPTION_RECORD *exception,
                                                           void *establisherFrame, CONTEXT *context,
                                                           void *) {
  if ((exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0)
    return ExceptionContinueSearch;
  GuardFrame &frame = *static_cast<GuardFrame *>(establisherFrame);
  TakeException(frame, *exception, *context);
  RtlUnwind(&frame, nullptr, exception, nullptr);
  ReturnAfterUnwind(frame);
}

} // namespace

static_assert(offsetof(GuardFrame, chainNext) == 0 && offsetof(GuardFrame, chainHandler) == 4,
              "the frame starts with its chain record");

void CallInGuardFrame(GuardFrame &frame, void (*body)(void *), void *context) {
  frame.chainNext = CurrentHandlerChain();
  frame.chainHandler = reinterpret_cast<void *>(guardFrameHandler);
  RestoreHandlerChain(&frame);
  body(context);
  // An x87 trap waits for the next floating-point instruction: give it one
  // while the frame still stands.
  DeliverPendingX87Trap();
  // Whatever the body left on the chain points into its dead frames.
  RestoreHandlerChain(frame.chainNext);
}

// The system walks the chain from its head and gives up at a record outside
// the thread's stack or not aligned; this walk also gives up at one that does
// not lie above the one before, which a sound chain never has.
bool FrameReachable(GuardFrame &frame, const CONTEXT &) {
  const NT_TIB *tib = ThreadInformationBlock();
  const auto low = reinterpret_cast<std::uintptr_t>(tib->StackLimit);
  const auto high = reinterpret_cast<std::uintptr_t>(tib->StackBase);
  const auto *target = reinterpret_cast<const ChainRecord *>(&frame);
  const auto *record = static_cast<const ChainRecord *>(CurrentHandlerChain());
  std::uintptr_t previous = 0;
  for (;;) {
    if (record == target)
      return true;
    const auto at = reinterpret_cast<std::uintptr_t>(record);
    if (record == chainEnd || at < low || at + sizeof(ChainRecord) > high || (at & 3) != 0 ||
        at <= previous)
      return false;
    previous = at;
    record = record->next;
  }
}
