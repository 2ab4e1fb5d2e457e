#pragma once
// Case files: one call per line with the answer the window should show for
// it, for example
//   Add         1.5 2.25   => 3.75
//   Add         1e308 1e308 => error "Floating point overflow"
//   Multiply    0.1 3      => 0.3 ~ 2ulp
//   getAzimuth             => 271
//   ANDER       on off     => off
//   Multiply    1 0        => error "division by zero" | msvc, mingw => inf
// Numbers are written with "." whatever the user's separator. After "|",
// the answer the hosts named expect instead (FloatingPointHosts.h): a
// difference between hosts the file knows and accepts. Portable.
#include "child/CaseCall.h"

#include <optional>
#include <string>
#include <vector>

// What the window should show for a call: its texts (a tolerance for a
// double answer) or an error whose text contains a part.
struct Expectation {
  enum class Kind { Shows, Error };
  enum class Tolerance { None, Absolute, Ulps };
  Kind kind = Kind::Shows;
  std::vector<std::string> shown; // Shows: the texts, as the window would show them
  std::string errorPart;          // Error: a part of the error box's text ("" is any error)
  Tolerance tolerance = Tolerance::None;
  double value = 0;            // with a tolerance: the expected double
  double allowed = 0;          // Absolute: the largest difference
  unsigned long long ulps = 0; // Ulps: the most units in the last place between the two
  std::string written;         // the expectation as the file writes it, after "=>"
};

// What the hosts named expect instead of the case's own expectation.
struct HostExpectation {
  std::vector<std::string> hosts; // "msvc", "mingw"
  Expectation expected;
};

struct Case {
  std::string file; // as given on the command line
  unsigned line = 0;
  CaseCall call;
  Expectation expected;                // under every host the case does not name after "|"
  std::vector<HostExpectation> byHost; // in the file's order
};

// What the case expects of a call made under the host of that name.
const Expectation &ExpectationUnder(const Case &checked, std::string_view host);

struct CaseFileResult {
  std::vector<Case> cases;
  std::string error; // "cases.txt:4: ...": the first line that cannot be read
};

CaseFileResult ParseCaseFile(const std::string &text, const std::string &file);

// A text as a case file writes it: bare when it can be, else in quotes with
// '"' and '\' escaped.
std::string CaseToken(const std::string &text);
// The call as a case file writes it, before "=>": "Add 1.5 -0", "ANDER on off".
std::string CallLine(const CaseCall &call);
// A number as a case file writes it, reading back as exactly this double.
std::string NumberToken(double value);
