#pragma once
// The edge sweep's inputs: every entry, each call made twice in a row, so
// that a call whose second answer differs from its first (state leaking
// from one call into the next) is found. Portable.
#include "answers/CaseAnswer.h"

#include <string>
#include <vector>

// The doubles at the edges of what an entry may be given, in words for the
// documentation and the report: 0, -0, 1, -1, the smallest subnormal, the
// smallest normal, the largest double, inf, -inf and a quiet NaN.
std::vector<double> EdgeDoubles();

// The calls of the sweep, each once: the entries that take two doubles
// with every pair of edge doubles and with pairs whose product or sum
// overflows or underflows or whose shown answer is a decimal tie; those that
// take two flags with their four combinations; the others with the window's
// 256-byte buffers (so a library writing 255 characters and the zero
// passes, and one writing 256 is a breach).
std::vector<CaseCall> EdgeCalls();

// What one edge call found; finding is empty when it answered the same
// twice.
struct SweepResult {
  CaseCall call;
  CaseAnswer first, second;
  std::string finding;
};

SweepResult JudgeSweepCall(const CaseCall &call, CaseAnswer first, CaseAnswer second);
