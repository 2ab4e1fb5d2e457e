// Entries are looked up by their exact names: "Add" for AddDouble, and
// nothing in another letter case.
#include "NeutralResults.h"
#include "RotorFixture.h"
#include "TessarinLibrary.h"

#include <gtest/gtest.h>

namespace {

TEST(EntryLookup, AddDoubleNeedsAddAndNamesMatchInCaseOnly) {
  // lib_misnamed exports "Multiply", "AddDouble", and the other entries in
  // other letter case only ("getazimuth", "Ander", "version", ...).
  ScopedRotorFixture misnamed(L"lib_misnamed");
  EXPECT_EQ(AddDouble(2.0, 3.0), 0.0);
  EXPECT_EQ(Multiply(2.0, 3.0), 6.0);
  // The other entries are found only in other letter case: not at all.
  ExpectNeutralResults(NeutralMultiply::LeftOut);
}

} // namespace
