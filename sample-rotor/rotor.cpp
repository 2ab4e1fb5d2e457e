// A sample rotor library: a simulated rotator turning at 10 degrees a second.
#include "rotor.h"

#include <windows.h>

#include <cstring>

namespace {

void copyText(char *buffer, const char *text) {
  // Never more than the caller's 256 bytes, zero byte included.
  std::strncpy(buffer, text, ROTOR_TEXT_BUFFER_SIZE - 1);
  buffer[ROTOR_TEXT_BUFFER_SIZE - 1] = '\0';
}

} // namespace

extern "C" {

int32_t ROTOR_CALL Version(char *Str1) {
  static const char text[] = "Sample rotor 1.0";
  copyText(Str1, text);
  return static_cast<int32_t>(std::strlen(text));
}

double ROTOR_CALL Multiply(double a, double b) {
  return a * b;
}

int32_t ROTOR_CALL getAzimuth(void) {
  return static_cast<int32_t>((GetTickCount64() / 100) % 360);
}

double ROTOR_CALL Add(double a, double b) {
  return a + b;
}

char *ROTOR_CALL ReturnTwoStrings(char *Str1, char *Str2) {
  copyText(Str1, "clockwise");
  copyText(Str2, "counter-clockwise");
  return Str1;
}

int32_t ROTOR_CALL ANDER(int32_t a, int32_t b) {
  const bool first = (a & 0xFF) != 0;
  const bool second = (b & 0xFF) != 0;
  return first && second ? 1 : 0;
}

} // extern "C"
