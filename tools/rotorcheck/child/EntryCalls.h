#pragma once
// The one path of a call: loading the checked library, and calling an entry
// with a case call's arguments through the program's own wrapper and guarded
// call, so that its answer reads as the window would show it. The check's
// calls are case calls too, with the window's start values.
#include "EntryCheck.h"
#include "child/CaseCall.h"
#include "forms/Layout.h"
#include "reports/Report.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

// What the window holds before anyone types, read from its stored layout:
// the check's calls use what a first click would.
class WindowStart {
public:
  WindowStart();
  // A control's stored property: ebA's "Text", lblString1's "Caption".
  const std::wstring &Stored(std::wstring_view control, std::wstring_view property) const;

private:
  LayoutDocument layout_;
};

// A number of the stored layout, which writes them with "." whatever the
// user's separator.
double StoredNumber(const std::wstring &text);

// Each entry's call with the window's start values, in the order given: the
// check's calls, and what a recording and a comparison begin with.
std::vector<CaseCall> StartCalls(const std::vector<RotorEntry> &entries);

// The arguments the check's calls use, in words: the window's start values,
// read from its stored layout.
std::string SampleArguments();

struct LoadedLibrary {
  HMODULE module = nullptr;    // stays loaded: the wrappers find it by name
  std::string error;           // why it could not be loaded, when module is null
  unsigned long errorCode = 0; // then Windows' error
  // What its start-up changed of the floating-point control, in words; the
  // program puts its own back after the load. Empty when nothing changed.
  std::string startupChange;
};

// Loads the file by its full path, with its folder in the DLL search, so that
// the wrappers' LoadLibraryW(L"rotor.dll") finds this very library.
LoadedLibrary LoadForCalls(const std::wstring &path);

// Whom a call's outcome is for. The check's report shows a double with the
// user's separator, as the window does, and a broken contract as its
// finding with the fix apart. A case file writes a double with "." and is
// compared with the double itself too (ExactValueControl), and a broken
// contract with the error box's whole text.
enum class CallsFor { Check, Cases };

// Calls the entry through its wrapper; a fault is reported, not raised.
CallOutcome CallEntry(const CaseCall &call, HMODULE library, CallsFor purpose,
                      const WindowStart &start);
