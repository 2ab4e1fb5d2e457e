// Entries are looked up by their exact names: "Add" for AddDouble, and
// nothing in another letter case.
#include "RotorFixture.h"
#include "TessarinLibrary.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(EntryLookup, AddDoubleNeedsAddAndNamesMatchInCaseOnly) {
  // lib_misnamed exports "Multiply", "AddDouble", and the other entries in
  // other letter case only ("getazimuth", "Ander", "version", ...).
  ScopedRotorFixture misnamed(L"lib_misnamed");
  EXPECT_EQ(AddDouble(2.0, 3.0), 0.0);
  EXPECT_EQ(Multiply(2.0, 3.0), 6.0);

  TextBuffer buf1, buf2;
  buf1.fill('x');
  buf2.fill('y');
  std::int32_t numChar = 1234;
  EXPECT_FALSE(Version(buf1, numChar));
  EXPECT_EQ(numChar, 1234);
  EXPECT_EQ(getAzimuth(), 0);
  EXPECT_FALSE(ANDER(true, true));
  ReturnTwoStrings(buf1, buf2);
  EXPECT_EQ(std::string_view(buf1.data(), buf1.size()), std::string(256, 'x'));
  EXPECT_EQ(std::string_view(buf2.data(), buf2.size()), std::string(256, 'y'));
}

} // namespace
