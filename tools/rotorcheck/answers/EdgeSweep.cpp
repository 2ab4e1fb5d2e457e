#include "answers/EdgeSweep.h"

#include "EntryCheck.h"

#include <limits>

std::vector<double> EdgeDoubles() {
  using limits = std::numeric_limits<double>;
  return {0.0,
          -0.0,
          1.0,
          -1.0,
          limits::denorm_min(),
          limits::min(),
          limits::max(),
          limits::infinity(),
          -limits::infinity(),
          limits::quiet_NaN()};
}

namespace {

using limits = std::numeric_limits<double>;

// Pairs past the edges, given to every entry that takes two doubles: a
// product or sum beyond the largest double, one below the smallest normal,
// and answers whose 15-digit shown text is a tie (100000000000000.5 shows
// as 100000000000001: half away from zero).
struct Pair {
  double a, b;
};
const Pair BeyondTheEdges[] = {
    {1e200, 1e200},
    {1e-200, 1e-200},
    {limits::min(), 0.5},
    {200000000000001.0, 0.5},
    {-200000000000001.0, 0.5},
    {limits::max(), limits::max()},
    {limits::min(), -limits::min() * (1 - limits::epsilon())},
    {100000000000000.0, 0.5},
    {-100000000000000.0, -0.5},
    {0.1, 0.2},
};

// The entries that take the kind's inputs, in the list's order.
std::vector<std::string> entriesTaking(std::size_t numbers, std::size_t flags) {
  std::vector<std::string> names;
  for (const RotorEntry &entry : RotorEntries)
    if (KindTraits(entry.takes).numbers == numbers && KindTraits(entry.takes).flags == flags)
      names.emplace_back(entry.name);
  return names;
}

} // namespace

std::vector<CaseCall> EdgeCalls() {
  std::vector<CaseCall> calls;
  for (const std::string &entry : entriesTaking(0, 0))
    calls.push_back({entry, {}, {}});
  for (const std::string &entry : entriesTaking(2, 0)) {
    for (double a : EdgeDoubles())
      for (double b : EdgeDoubles())
        calls.push_back({entry, {a, b}, {}});
    for (const Pair &pair : BeyondTheEdges)
      calls.push_back({entry, {pair.a, pair.b}, {}});
  }
  for (const std::string &entry : entriesTaking(0, 2))
    for (bool a : {false, true})
      for (bool b : {false, true})
        calls.push_back({entry, {}, {a, b}});
  return calls;
}

SweepResult JudgeSweepCall(const CaseCall &call, CaseAnswer first, CaseAnswer second) {
  SweepResult result{call, std::move(first), std::move(second), {}};
  for (const CaseAnswer *answer : {&result.first, &result.second})
    if (!Answered(answer->outcome)) {
      result.finding = AnswerText(*answer);
      return result;
    }
  const std::string once = AnswerText(result.first), twice = AnswerText(result.second);
  if (once != twice)
    result.finding = "answered " + once + " the first time and " + twice +
                     " the second: an answer must depend only on the arguments";
  return result;
}
