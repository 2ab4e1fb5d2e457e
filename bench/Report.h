#pragma once
// What every benchmark prints: one tab-separated row per figure for
// bench/run.sh to tabulate,
//   ROW  measure  program  floor  ratio  target  met
// program and floor are the medians of their runs; the ratio is the median
// of the runs' own ratios (each run measures both, one right after the
// other), which holds when the machine's load drifts during the runs.
#include <algorithm>
#include <cstdio>
#include <vector>

inline double Median(std::vector<double> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline double MedianRatio(const std::vector<double> &program, const std::vector<double> &floor) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < program.size() && i < floor.size(); ++i)
    if (floor[i] > 0)
      ratios.push_back(program[i] / floor[i]);
  return Median(ratios);
}

// format: how one value is printed, e.g. "%.1f ms". A target of 0: a figure
// to know, with no target.
inline void PrintRow(const char *measure, const std::vector<double> &program,
                     const std::vector<double> &floor, const char *format, double target) {
  const double ratio = MedianRatio(program, floor);
  char programText[64], floorText[64], targetText[32] = "-";
  std::snprintf(programText, sizeof programText, format, Median(program));
  std::snprintf(floorText, sizeof floorText, format, Median(floor));
  if (target > 0)
    std::snprintf(targetText, sizeof targetText, "<= %.1fx", target);
  std::printf("ROW\t%s\t%s\t%s\t%.2fx\t%s\t%s\n", measure, programText, floorText, ratio,
              targetText,
              target <= 0       ? "-"
              : ratio <= target ? "yes"
                                : "NO");
  std::fflush(stdout);
}
