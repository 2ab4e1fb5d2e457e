// Every successful call keeps the load reference it took; a call whose entry
// is missing gives its own back.
#include "RotorFixture.h"
#include "TessarinLibrary.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

void callEveryWrapperOnce() {
  TextBuffer buf1{}, buf2{};
  std::int32_t numChar = 0;
  Version(buf1, numChar);
  Multiply(1.0, 2.0);
  getAzimuth();
  AddDouble(1.0, 2.0);
  ReturnTwoStrings(buf1, buf2);
  ANDER(true, false);
}

TEST(LoadReferences, EachSuccessfulCallAddsOne) {
  ScopedRotorFixture recorder(L"lib_recorder");
  callEveryWrapperOnce();
  callEveryWrapperOnce();
  EXPECT_EQ(ReleaseRotorCompletely(), 12);
}

TEST(LoadReferences, ACallWithAMissingEntryLeavesTheCountAlone) {
  // lib_misnamed has "Multiply" only.
  ScopedRotorFixture misnamed(L"lib_misnamed");
  AddDouble(1.0, 2.0);
  EXPECT_EQ(GetModuleHandleW(L"rotor.dll"), nullptr) << "a missing entry keeps the library loaded";
  Multiply(1.0, 2.0);
  Multiply(1.0, 2.0);
  callEveryWrapperOnce(); // five of the six entries are missing
  AddDouble(1.0, 2.0);
  EXPECT_EQ(ReleaseRotorCompletely(), 3);
}

} // namespace
