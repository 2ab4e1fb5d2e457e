#pragma once
// The benchmarks' clock: the performance counter, in microseconds or
// milliseconds since an arbitrary start.
#include <windows.h>

inline double NowMicroseconds() {
  static const LONGLONG frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return 1e6 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency);
}

inline double NowMilliseconds() {
  return NowMicroseconds() / 1000.0;
}
