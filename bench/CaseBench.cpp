// What a case of a case file costs (rotorcheck --cases, cases made in the
// calling child through the program's checked calls), against the window's
// checked call of the same entry made in this process. Each run times
// rotorcheck on a file of CASES "Add" cases and on a file of one; the cost
// per case is the difference over CASES - 1, so the tool's start, its check
// of the exports and its children's starts drop out.
//   bench_cases RUNS CASES   (rotorcheck.exe and the sample rotor.dll beside it)
#include "Clock.h"
#include "Report.h"
#include "TessarinLibrary.h"
#include "win32/StartedProcess.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::wstring besideThis(const wchar_t *name) {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, length);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

std::wstring writeCases(const wchar_t *name, int cases) {
  const std::wstring path = besideThis(name);
  std::ofstream out(std::filesystem::path(path), std::ios::binary);
  for (int i = 0; i < cases; ++i)
    out << "Add 1.5 2.25 => 3.75\n";
  return path;
}

// Milliseconds from the tool's start to its end; its output goes nowhere.
double timeRotorcheck(const std::wstring &cases) {
  const std::wstring tool = besideThis(L"rotorcheck.exe");
  const std::wstring commandLine = QuotedArgument(tool) + L" --cases " + QuotedArgument(cases) +
                                   L" " + QuotedArgument(besideThis(L"rotor.dll"));
  ProcessStart how;
  how.startup.dwFlags = STARTF_USESTDHANDLES;
  const double start = NowMilliseconds();
  const StartedProcess run(tool, commandLine, how);
  if (!run.Started())
    return 0;
  const DWORD status = run.WaitForExit(INFINITE).value_or(1);
  const double took = NowMilliseconds() - start;
  if (status != 0)
    std::fprintf(stderr, "rotorcheck ended with status %lu: the cases did not pass\n", status);
  return took;
}

double timeCheckedCalls(int calls) {
  volatile double sink = 0;
  const double start = NowMicroseconds();
  for (int i = 0; i < calls; ++i)
    sink = sink + AddDouble(1.5, 2.25);
  return (NowMicroseconds() - start) / calls;
}

} // namespace

int wmain(int argc, wchar_t **argv) {
  const int runs = argc > 1 ? _wtoi(argv[1]) : 7;
  const int cases = argc > 2 ? _wtoi(argv[2]) : 1000;
  if (runs < 1 || cases < 2)
    return 2;
  const std::wstring many = writeCases(L"bench-cases-many.txt", cases);
  const std::wstring one = writeCases(L"bench-cases-one.txt", 1);
  std::vector<double> perCase, checkedCall;
  for (int run = 1; run <= runs; ++run) {
    const double manyMs = timeRotorcheck(many);
    const double oneMs = timeRotorcheck(one);
    perCase.push_back(1000.0 * (manyMs - oneMs) / (cases - 1));
    checkedCall.push_back(timeCheckedCalls(cases));
    std::fprintf(stderr,
                 "cases run %d: %d cases %.0f ms, 1 case %.0f ms, %.2f us a case, checked call "
                 "%.2f us\n",
                 run, cases, manyMs, oneMs, perCase.back(), checkedCall.back());
  }
  PrintRow("Add case in a case file (rotorcheck --cases) vs the window's checked call of Add",
           perCase, checkedCall, "%.2f us", 0);
  DeleteFileW(many.c_str());
  DeleteFileW(one.c_str());
  return 0;
}
