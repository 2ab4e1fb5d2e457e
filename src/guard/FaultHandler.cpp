// The process's vectored exception handler. It runs before any handler of
// the faulting code, so it must take nothing but what a guarded call on this
// very thread raised, and only of the kinds a guarded call turns into errors.
#include "GuardFrame.h"

#include <windows.h>

#include <system_error>

namespace {

thread_local GuardFrame *activeFrame = nullptr;

unsigned raisedTraps(const CONTEXT &context) {
#if defined(__x86_64__)
  if ((context.ContextFlags & CONTEXT_FLOATING_POINT) != CONTEXT_FLOATING_POINT)
    return 0;
  return MxcsrRaisedTraps(context.MxCsr) |
         X87RaisedTraps(context.FltSave.StatusWord, context.FltSave.ControlWord);
#else
  unsigned traps = 0;
  if ((context.ContextFlags & CONTEXT_FLOATING_POINT) == CONTEXT_FLOATING_POINT)
    traps |= X87RaisedTraps(static_cast<std::uint16_t>(context.FloatSave.StatusWord),
                            static_cast<std::uint16_t>(context.FloatSave.ControlWord));
  if ((context.ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS) {
    // The extended registers are an FXSAVE image; MXCSR lies at byte 24.
    std::uint32_t mxcsr;
    __builtin_memcpy(&mxcsr, context.ExtendedRegisters + 24, sizeof mxcsr);
    traps |= MxcsrRaisedTraps(mxcsr);
  }
  return traps;
#endif
}

RecordedFault recordFault(FaultKind kind, const EXCEPTION_RECORD &record) {
  RecordedFault fault;
  fault.kind = kind;
  fault.codeAddress = record.ExceptionAddress;
  if (kind == FaultKind::AccessViolation && record.NumberParameters >= 2) {
    fault.accessType = record.ExceptionInformation[0];
    fault.dataAddress = reinterpret_cast<const void *>(record.ExceptionInformation[1]);
  }
  return fault;
}

// Kept small: after a stack overflow it runs on the last page of the stack.
LONG CALLBACK onException(EXCEPTION_POINTERS *pointers) {
  GuardFrame *frame = activeFrame;
  if (frame == nullptr)
    return EXCEPTION_CONTINUE_SEARCH;
  const EXCEPTION_RECORD &record = *pointers->ExceptionRecord;
  const FaultKind kind = ClassifyFault(record.ExceptionCode, raisedTraps(*pointers->ContextRecord));
  if (kind == FaultKind::NotOurs)
    return EXCEPTION_CONTINUE_SEARCH;
  frame->fault = recordFault(kind, record);
  activeFrame = frame->enclosing;
  __builtin_longjmp(frame->jumpBuffer, 1);
}

class VectoredHandlerRegistration {
public:
  explicit VectoredHandlerRegistration(PVECTORED_EXCEPTION_HANDLER handler)
      : handle_(AddVectoredExceptionHandler(1, handler)) {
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
  static const VectoredHandlerRegistration registration(onException);
}

void EnterGuard(GuardFrame &frame) {
  frame.enclosing = activeFrame;
  activeFrame = &frame;
}

void LeaveGuard(GuardFrame &frame) {
  activeFrame = frame.enclosing;
}
