#pragma once
// Helpers of the guarded-call tests: the fault fixture library, the
// processor's floating-point control (the product's own accessors), and
// catching the error a guarded call raises.
#include "conversions/Errors.h"
#include "guard/call/GuardedCall.h"
#include "guard/floating/FloatingPointState.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <typeinfo>

// fixtures/guard_faults/rotor.dll, loaded by its full path and kept loaded.
class GuardFaults {
public:
  GuardFaults();
  template <class Function> Function entry(const char *name) const {
    FARPROC address = GetProcAddress(module_, name);
    if (address == nullptr)
      throw std::runtime_error(std::string("fixture entry missing: ") + name);
    return reinterpret_cast<Function>(reinterpret_cast<void *>(address));
  }
  const void *data(const char *name) const { return entry<const void *>(name); }
  // Whether address lies inside the library's image.
  bool holds(const void *address) const;

private:
  HMODULE module_;
};

using BinaryFunc = double (*)(double, double);

// MXCSR as a thread starts: every trap masked, no status flag set.
constexpr std::uint32_t defaultMxcsr = 0x1F80;

// An ordinary call of the library, which must work after any fault.
void ExpectNormalCallWorks(const GuardFaults &library);

// An address as the error messages write it: upper-case hex, all digits.
std::wstring AddressText(const void *address);

// Runs body guarded and returns the error it raised; fails the test (and
// returns "") when it raised none or one of another type.
template <class Body> std::wstring GuardedFailure(const std::type_info &expected, Body &&body) {
  try {
    Guarded(body);
  } catch (const Exception &error) {
    EXPECT_EQ(typeid(error), expected) << "raised " << typeid(error).name() << ": " << error.what();
    return error.Message();
  }
  ADD_FAILURE() << "the guarded call raised nothing";
  return L"";
}
