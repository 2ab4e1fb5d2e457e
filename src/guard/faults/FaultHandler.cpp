// The process's vectored handler, the safety net under the guard frames'
// own handlers. Windows runs vectored handlers before any frame handler, so
// this one must take nothing the foreign code could still handle itself: it
// takes an exception of a guarded call on this very thread only when the
// system's dispatch could not reach the call's frame (the code broke its
// handler chain or its stack, or too little stack is left for the dispatch
// to run), where the process would otherwise end.
#include "guard/faults/GuardFrame.h"
#include "guard/faults/StackGuardPage.h"

#include <system_error>

namespace {

// Set while this thread works out whether a fault can reach its frame: an
// exception raised meanwhile came from that look at the broken stack, which
// the system's dispatch would trip over in the same way.
thread_local bool probing = false;

// What the system keeps of every calling thread's stack for the dispatch of
// a stack overflow: enough for the dispatch itself, the foreign code's
// handlers (a language run-time's take several kilobytes) and the unwind of
// its frames. Below half of it, the dispatch is not tried.
constexpr ULONG DispatchStackBytes = 64 * 1024;
constexpr std::uintptr_t LeastDispatchStackBytes = DispatchStackBytes / 2;

bool roomToDispatch() {
  char here;
  return reinterpret_cast<std::uintptr_t>(&here) - StackReservationBase() >=
         LeastDispatchStackBytes;
}

// Kept small: after a stack overflow it runs on what the system keeps of the
// stack for its dispatch.
LONG CALLBACK onException(EXCEPTION_POINTERS *pointers) {
  GuardFrame *frame = ActiveGuardFrame();
  if (frame == nullptr)
    return EXCEPTION_CONTINUE_SEARCH;
  if (probing) {
    probing = false;
    AbandonFrames(*frame); // with the fault recorded before the look
  }
  const EXCEPTION_RECORD &exception = *pointers->ExceptionRecord;
  if (exception.ExceptionCode == EXCEPTION_STACK_OVERFLOW)
    frame->stackOverflowSeen = true;
  // While the frame unwinds, the exception that started it stays the fault.
  if (!frame->unwinding)
    RecordFault(frame->fault, exception, *pointers->ContextRecord);
  if (!roomToDispatch())
    AbandonFrames(*frame);
  probing = true;
  const bool reachable = FrameReachable(*frame, *pointers->ContextRecord);
  probing = false;
  if (reachable)
    return EXCEPTION_CONTINUE_SEARCH;
  AbandonFrames(*frame);
}

class VectoredHandlerRegistration {
public:
  explicit VectoredHandlerRegistration(PVECTORED_EXCEPTION_HANDLER handler)
      // Last in the list: a vectored handler of the foreign code's own runs
      // before this one.
      : handle_(AddVectoredExceptionHandler(0, handler)) {
    if (handle_ == nullptr)
      throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                              "AddVectoredExceptionHandler");
  }
  ~VectoredHandlerRegistration() { RemoveVectoredExceptionHandler(handle_); }
  VectoredHandlerRegistration(const VectoredHandlerRegistration &) = delete;
  VectoredHandlerRegistration &operator=(const VectoredHandlerRegistration &) = delete;

private:
  void *handle_;
};

} // namespace

void InstallFaultHandler() {
  ActiveGuardFrame(); // its slot made before the handler can ask for it
  static const VectoredHandlerRegistration registration(onException);
}

void ReserveDispatchStack() {
  if (StackGuarantee() >= DispatchStackBytes)
    return;
  // A stack too small to keep that much fails, and keeps what it kept: the
  // vectored handler then takes a stack overflow at once, as it finds too
  // little room.
  ULONG bytes = DispatchStackBytes;
  if (!SetThreadStackGuarantee(&bytes))
    return;
  // The system moves the guard page, and so checks what it keeps, only as
  // the stack grows into it; a stack committed whole from the start (Wine's
  // first thread) has its guard page at the very end, past what is kept. A
  // guard page just below the caller's frames puts it back on that path.
  PutStackGuardPageBelowCaller();
}
