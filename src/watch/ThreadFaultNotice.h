#pragma once
// The error box for a fault on a thread of the library's own. In any host an
// exception that no handler takes on any thread ends the process; while this
// notice is installed, the thread watch (guard/ForeignThreads.h) ends only
// that thread, and the fault is shown in the application's error report on
// the application's thread (its message loop takes it, or the loop of a box
// already open), naming the thread, where it started and during which call,
// the fault in a guarded call's words, and that the thread was ended.
#include "guard/faults/ForeignThreads.h"

#include <string>

// The error box's text.
std::wstring ThreadFaultText(const ThreadFault &fault);

class ThreadFaultNotice {
public:
  // Install it on the application's thread, after Application.Initialize.
  ThreadFaultNotice();

private:
  ForeignThreadWatch watch_;
};
