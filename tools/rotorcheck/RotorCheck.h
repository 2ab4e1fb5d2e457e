#pragma once
// One check of a rotor library: find it, read its export table from the
// file, and (when it can be loaded) call its entries.
#include "guard/floating/FloatingPointHosts.h"
#include "reports/Report.h"

#include <optional>
#include <string>

struct CheckOptions {
  std::optional<std::wstring> path; // as given; otherwise found as the program finds it
  bool call = true;                 // false with --no-call
  unsigned timeoutSeconds = 10;     // --timeout: how long one load or call may take
  // --settle: how long the library stays loaded after the last call while
  // threads it started still run (their faults are the calls')
  unsigned settleSeconds = 2;
  const FloatingPointHost *host =
      &DefaultFloatingPointHost; // --host: whose control the calls run under
};

CheckReport RunCheck(const CheckOptions &options);
