#pragma once
// One call of a rotor entry with inputs of the caller's choosing: the
// check's calls with the window's start values, a case file's, the edge
// sweep's and those of the comparison of two builds are all made so, by one
// path (child/EntryCalls.h). Portable.
#include "ArgumentKinds.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CaseCall {
  std::string entry;           // its name as the program looks it up
  std::vector<double> numbers; // for an entry that takes doubles: a and b
  std::vector<bool> flags;     // for one that takes flags: a and b
};

// What the entry of that name takes and shows; nullptr for a name that is
// not one of the entries.
const ArgumentKindTraits *InputsOf(std::string_view entry);

// The call as the report shows it: "AddDouble(1.5, -0)", "ANDER(true, false)".
std::string CallText(const CaseCall &call);

// A double in the shortest text that reads back as the same double, with
// "." ("1.5", "-0", "5E-324", "inf", "-inf", "nan").
std::string ExactNumberText(double value);

// The call as fields of one record for the calling child, and back (nothing
// when the fields do not make a call).
std::vector<std::string> CallFields(const CaseCall &call);
std::optional<CaseCall> CallFromFields(const std::vector<std::string> &fields);

// For a case file, the child appends to what a call answering a double shows
// the double itself, under this name (no control has it), so that a
// tolerance can be checked on the value itself; AnswerOf takes it out again.
inline constexpr std::string_view ExactValueControl = "=";
