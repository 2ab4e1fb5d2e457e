// An i386 rotor library for the calling-convention test. Its entries are
// stdcall, as a real rotor.dll's are; the arithmetic entries are not
// symmetric in their operands and return their result on the x87 stack in
// full 80-bit precision, which the test can set to values a double cannot
// hold. Test controls: SetEntryResult, SetWideResult, GetAnderSlots.
#include "AbiRotorControls.h"
#include "rotor.h"

#include <cstring>

namespace {

int32_t entryResult = 0;
WideResult wideResult = WideResult::Computed;
uint32_t anderSlotA = 0xDEADBEEF;
uint32_t anderSlotB = 0xDEADBEEF;

long double signallingNaN() {
  // Exponent all ones, integer bit set, quiet bit clear, payload non-zero.
  const unsigned char bytes[10] = {0, 0, 0, 0, 0, 0, 0, 0xA0, 0xFF, 0x7F};
  long double value = 0;
  std::memcpy(&value, bytes, sizeof bytes);
  return value;
}

long double wide(long double computed) {
  switch (wideResult) {
  case WideResult::Computed:
    return computed;
  case WideResult::TooLarge:
    return 1e400L;
  case WideResult::TooLargeNegative:
    return -1e400L;
  case WideResult::JustAboveDoubleMax:
    return 1.7976931348623157e308L * (1 + 0x1p-60L); // rounds to the largest double
  case WideResult::TooSmall:
    return 1e-400L;
  case WideResult::Infinity:
    return __builtin_infl();
  case WideResult::QuietNaN:
    return __builtin_nanl("");
  case WideResult::SignallingNaN:
    return signallingNaN();
  }
  return computed;
}

} // namespace

extern "C" {

int32_t ROTOR_CALL Version(char *Str1) {
  std::strcpy(Str1, "abi 32");
  return entryResult;
}

// Declared by rotor.h as returning double; the x87 stack carries more.
long double ROTOR_CALL wideMultiply(double a, double b) __asm__("Multiply");
long double ROTOR_CALL wideMultiply(double a, double b) {
  return wide(static_cast<long double>(a) - 2 * static_cast<long double>(b));
}

long double ROTOR_CALL wideAdd(double a, double b) __asm__("Add");
long double ROTOR_CALL wideAdd(double a, double b) {
  return wide(static_cast<long double>(a) - 3 * static_cast<long double>(b));
}

int32_t ROTOR_CALL getAzimuth(void) {
  return entryResult;
}

char *ROTOR_CALL ReturnTwoStrings(char *Str1, char *Str2) {
  std::strcpy(Str1, "first");
  std::strcpy(Str2, "second");
  return Str2;
}

// The raw 32-bit slots, all four bytes of each.
int32_t ROTOR_CALL rawANDER(uint32_t a, uint32_t b) __asm__("ANDER");
int32_t ROTOR_CALL rawANDER(uint32_t a, uint32_t b) {
  anderSlotA = a;
  anderSlotB = b;
  return entryResult;
}

void SetEntryResult(int32_t result) {
  entryResult = result;
}

void SetWideResult(WideResult result) {
  wideResult = result;
}

void GetAnderSlots(uint32_t *a, uint32_t *b) {
  *a = anderSlotA;
  *b = anderSlotB;
}

} // extern "C"
