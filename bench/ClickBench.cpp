// The cost of one click, in this process: TForm6 with the sample rotor.dll
// beside this program, its buttons clicked as a user's clicks arrive (BM_CLICK
// posted, then the message loop handles everything that follows, painting
// included), against two floors measured in the same run:
//   - the library call alone: LoadLibraryW + GetProcAddress + the call, and
//   - the same command as plain Win32 code (BareClickWindow), clicked the same way;
// and, to show what the program's checked call (guarded text buffers, the
// convention thunk, the fault guard) costs, its wrapper against the library
// call alone.
// Each of RUNS rounds times CLICKS of each (the library call and the checked
// call in turns of a hundred calls); the rows give the medians per click.
//   bench_clicks RUNS CLICKS
#include "BareClickWindow.h"
#include "Clock.h"
#include "Report.h"
#include "RotorEntry.h"
#include "TessarinLibrary.h"
#include "forms/Application.h"
#include "uTessarinTest.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

namespace {

// The captions "Return Two Strings" appends to start again this often, so
// that a run measures clicks, not ever longer texts.
constexpr int ClicksPerCaptionReset = 100;

volatile double Sink = 0;
volatile double OperandA = 123.456, OperandB = 456.789;

void CallAdd() {
  Sink = Sink + RotorEntry<AddFunc>("Add")(OperandA, OperandB);
}

// Both sides start from cleared buffers, as the window's handler does.
void CallReturnTwoStrings() {
  char buf1[256] = {}, buf2[256] = {};
  RotorEntry<ReturnTwoStringsFunc>("ReturnTwoStrings")(buf1, buf2);
  Sink = Sink + buf1[0] + buf2[0];
}

void CallGetAzimuth() {
  Sink = Sink + RotorEntry<GetAzimuthFunc>("getAzimuth")();
}

void WrapAdd() {
  Sink = Sink + AddDouble(OperandA, OperandB);
}

void WrapReturnTwoStrings() {
  TextBuffer buf1{}, buf2{};
  ReturnTwoStrings(buf1, buf2);
  Sink = Sink + buf1[0] + buf2[0];
}

void WrapGetAzimuth() {
  Sink = Sink + getAzimuth();
}

struct Command {
  const char *name;
  void (*libraryCall)();
  void (*wrapperCall)();
  HWND programButton;
  HWND bareButton;
  std::function<void()> resetProgram; // puts back what clicks build up, or empty
  std::function<void()> resetBare;
  double checkedCallTarget = 0; // 0: no target
};

struct CallTimes {
  double first;
  double second;
};

// Microseconds for count calls.
double TimeCalls(void (*call)(), int count) {
  const double start = NowMicroseconds();
  for (int i = 0; i < count; ++i)
    call();
  return NowMicroseconds() - start;
}

// Microseconds per call of each of two, timed in turns of a hundred calls
// each, so that both meet the same drift of the machine's load: timed one
// whole run after the other, the ratio of the same two calls went from 1.15x
// to 1.37x between runs here; in turns, from 1.21x to 1.22x.
CallTimes TimeCallsInTurns(void (*first)(), void (*second)(), int calls) {
  constexpr int CallsPerTurn = 100;
  CallTimes spent{0, 0};
  for (int done = 0; done < calls; done += CallsPerTurn) {
    const int turn = std::min(CallsPerTurn, calls - done);
    spent.first += TimeCalls(first, turn);
    spent.second += TimeCalls(second, turn);
  }
  return {spent.first / calls, spent.second / calls};
}

// Microseconds per click: each click posted and its messages all handled
// before the next; resets are not counted.
double TimeClicks(HWND button, int clicks, void (*pump)(), const std::function<void()> &reset) {
  double spent = 0;
  for (int done = 0; done < clicks;) {
    const int batch = reset ? std::min(ClicksPerCaptionReset, clicks - done) : clicks - done;
    const double start = NowMicroseconds();
    for (int i = 0; i < batch; ++i) {
      PostMessageW(button, BM_CLICK, 0, 0);
      pump();
    }
    spent += NowMicroseconds() - start;
    done += batch;
    if (reset) {
      reset();
      pump();
    }
  }
  return spent / clicks;
}

void PumpProgram() {
  Application.ProcessMessages();
}

// One click of each command must change the window, or there is nothing to time.
bool CommandsWork(TForm6 &form) {
  form.ebResult->SetText(L"");
  form.lblGetAzimuth->SetCaption(L"");
  const std::wstring string1 = form.lblString1->Caption();
  for (HWND button : {form.btnAddDouble->Handle(), form.btnGetAzimuth->Handle(),
                      form.btnReturnTwoStrings->Handle()}) {
    PostMessageW(button, BM_CLICK, 0, 0);
    PumpProgram();
  }
  const bool work = !form.ebResult->Text().empty() && !form.lblGetAzimuth->Caption().empty() &&
                    form.lblString1->Caption() != string1;
  form.lblString1->SetCaption(string1);
  PumpProgram();
  return work;
}

} // namespace

int wmain(int argc, wchar_t **argv) {
  if (argc != 3) {
    std::fputs("usage: bench_clicks RUNS CLICKS\n", stderr);
    return 1;
  }
  const int runs = static_cast<int>(std::wcstol(argv[1], nullptr, 10));
  const int clicks = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
  if (GetModuleHandleW(L"rotor.dll") == nullptr && LoadLibraryW(L"rotor.dll") == nullptr) {
    std::fputs("bench_clicks: no rotor.dll beside it\n", stderr);
    return 2;
  }

  Application.Initialize();
  Application.CreateForm(Form6);
  Form6->Show(SW_SHOWNORMAL);
  BareClickWindow bare;
  PumpProgram();
  if (!CommandsWork(*Form6)) {
    std::fputs("bench_clicks: the commands change nothing in the window yet\n", stderr);
    return 3;
  }

  const std::wstring string1 = Form6->lblString1->Caption();
  const std::wstring string2 = Form6->lblString2->Caption();
  const std::wstring bareString1 = TextOf(bare.String1()), bareString2 = TextOf(bare.String2());
  const Command commands[] = {
      {"Add Doubles", CallAdd, WrapAdd, Form6->btnAddDouble->Handle(), bare.AddButton(), {}, {}, 0},
      {"Return Two Strings", CallReturnTwoStrings, WrapReturnTwoStrings,
       Form6->btnReturnTwoStrings->Handle(), bare.StringsButton(),
       [&] {
         Form6->lblString1->SetCaption(string1);
         Form6->lblString2->SetCaption(string2);
       },
       [&] {
         SetWindowTextW(bare.String1(), bareString1.c_str());
         SetWindowTextW(bare.String2(), bareString2.c_str());
       },
       1.2},
      {"Get Azimuth",
       CallGetAzimuth,
       WrapGetAzimuth,
       Form6->btnGetAzimuth->Handle(),
       bare.AzimuthButton(),
       {},
       {},
       0},
  };

  for (const Command &command : commands) {
    std::vector<double> library, wrapper, plain, program;
    for (int run = 1; run <= runs; ++run) {
      const CallTimes calls = TimeCallsInTurns(command.libraryCall, command.wrapperCall, clicks);
      library.push_back(calls.first);
      wrapper.push_back(calls.second);
      plain.push_back(
          TimeClicks(command.bareButton, clicks, BareClickWindow::Pump, command.resetBare));
      program.push_back(
          TimeClicks(command.programButton, clicks, PumpProgram, command.resetProgram));
      std::fprintf(stderr,
                   "%s run %d: library call %.2f us, checked call %.2f us, bare click %.1f us, "
                   "click %.1f us\n",
                   command.name, run, library.back(), wrapper.back(), plain.back(), program.back());
    }
    const std::string name = command.name;
    // Against the library call a click is information, not a target: the
    // system's own controls cost hundreds of library calls per click here,
    // and the bare Win32 click below is the floor the program can reach.
    PrintRow((name + " click vs library call").c_str(), program, library, "%.2f us", 0);
    PrintRow((name + " click vs bare Win32 click").c_str(), program, plain, "%.1f us", 1.5);
    // The text buffers are what the checked call adds to "Return Two
    // Strings"; that row has a target, the others show what the guard costs.
    PrintRow((name + " through the program's checked call vs library call").c_str(), wrapper,
             library, "%.2f us", command.checkedCallTarget);
  }
  return 0;
}
