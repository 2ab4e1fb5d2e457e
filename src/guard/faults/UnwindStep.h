#pragma once
// One step of a walk up a 64-bit Windows stack, as the system's dispatch
// takes it: a function with unwind data by that data, one without as a leaf
// whose return address is on top of the stack. The caller checks the stack
// pointer against the thread's stack before each step.
#include <windows.h>

#if !defined(__x86_64__) || !defined(_WIN32)
#error "the unwind step is the 64-bit Windows one"
#endif

inline void UnwindOneFrame(CONTEXT &walk) {
  DWORD64 imageBase = 0;
  PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(walk.Rip, &imageBase, nullptr);
  if (function == nullptr) {
    walk.Rip = *reinterpret_cast<const DWORD64 *>(walk.Rsp);
    walk.Rsp += 8;
    return;
  }
  void *handlerData = nullptr;
  DWORD64 establisher = 0;
  RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, walk.Rip, function, &walk, &handlerData,
                   &establisher, nullptr);
}
