#pragma once
// The test controls of the i386 test rotor library (plain C calls, looked up
// with dlsym).
#include <cstdint>

// What "Multiply" and "Add" put on the x87 stack.
enum class WideResult : std::int32_t {
  Computed, // Multiply: a - 2b, Add: a - 3b, in 80-bit precision
  TooLarge,
  TooLargeNegative,
  JustAboveDoubleMax,
  TooSmall,
  Infinity,
  QuietNaN,
  SignallingNaN,
};

// The result of "Version", "getAzimuth" and "ANDER".
using SetEntryResultFunc = void (*)(std::int32_t result);
using SetWideResultFunc = void (*)(WideResult result);
// The two argument slots "ANDER" last received.
using GetAnderSlotsFunc = void (*)(std::uint32_t *a, std::uint32_t *b);
