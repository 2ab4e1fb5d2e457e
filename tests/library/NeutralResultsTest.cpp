#include "RotorFixture.h"
#include "TessarinLibrary.h"

#include <gtest/gtest.h>

TEST(NoRotorLibrary, EveryWrapperGivesItsNeutralResult) {
  ScopedRotorFixture none(L"none");
  TextBuffer buf1, buf2;
  buf1.fill('x');
  buf2.fill('y');
  std::int32_t numChar = 1234;
  EXPECT_FALSE(Version(buf1, numChar));
  EXPECT_EQ(numChar, 1234);
  EXPECT_EQ(Multiply(2.0, 3.0), 0.0);
  EXPECT_EQ(AddDouble(2.0, 3.0), 0.0);
  EXPECT_EQ(getAzimuth(), 0);
  EXPECT_FALSE(ANDER(true, true));
  ReturnTwoStrings(buf1, buf2);
  for (char c : buf1)
    ASSERT_EQ(c, 'x');
  for (char c : buf2)
    ASSERT_EQ(c, 'y');
}
