#pragma once
// What every wrapper gives when the rotor library or its entry is not found:
// false, 0 or 0.0, the count it was handed unchanged and the buffers it was
// handed untouched. Header-only, so that the 32-bit ABI test (built for i386
// Linux) checks the same expectations.
#include "TessarinLibrary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Multiply is left out where the caller's library has that entry.
enum class NeutralMultiply { Expected, LeftOut };

inline void ExpectNeutralResults(NeutralMultiply multiply = NeutralMultiply::Expected) {
  TextBuffer buf1, buf2;
  buf1.fill('x');
  buf2.fill('y');
  std::int32_t numChar = 1234;
  EXPECT_FALSE(Version(buf1, numChar));
  EXPECT_EQ(numChar, 1234);
  if (multiply == NeutralMultiply::Expected) {
    EXPECT_EQ(Multiply(2.0, 3.0), 0.0);
  }
  EXPECT_EQ(AddDouble(2.0, 3.0), 0.0);
  EXPECT_EQ(getAzimuth(), 0);
  EXPECT_FALSE(ANDER(true, true));
  ReturnTwoStrings(buf1, buf2);
  EXPECT_EQ(std::string(buf1.data(), buf1.size()), std::string(256, 'x'));
  EXPECT_EQ(std::string(buf2.data(), buf2.size()), std::string(256, 'y'));
}
