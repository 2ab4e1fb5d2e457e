#pragma once
// What a wrapper call raises when the entry breaks its contract with it.
#include "guard/faults/GuardErrors.h"

#include <functional>
#include <string>

// The message of the EContractBreach the call raises; "" when it raises none.
inline std::wstring BreachOf(const std::function<void()> &call) {
  try {
    call();
  } catch (const EContractBreach &breach) {
    return breach.Message();
  }
  return L"";
}
