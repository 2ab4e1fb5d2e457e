// With every entry present, each wrapper passes its arguments in the entry's
// layout and hands back what the entry answered. lib_recorder answers so
// that a swapped operand, buffer or entry shows.
#include "ControlledLibrary.h"
#include "TessarinLibrary.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace {

// lib_recorder held for the test's length, with its controls.
class Recorder {
public:
  Recorder() : library_(L"lib_recorder") {}
  void SetEntryResult(std::int32_t result) {
    library_.Control<void(WINAPI *)(std::int32_t)>("SetEntryResult")(result);
  }
  std::pair<std::uint32_t, std::uint32_t> AnderSlots() {
    std::uint32_t a = 0, b = 0;
    library_.Control<void(WINAPI *)(std::uint32_t *, std::uint32_t *)>("GetAnderSlots")(&a, &b);
    return {a, b};
  }

private:
  ControlledLibrary library_;
};

std::string text(const TextBuffer &buffer) {
  return std::string(buffer.data());
}

TEST(EntryCall, ArithmeticPassesOperandsInOrderAndResultsUnchanged) {
  Recorder recorder;
  // The entries answer Multiply: a - 2b, Add: a - 3b.
  EXPECT_EQ(Multiply(10.0, 1.0), 8.0);
  EXPECT_EQ(Multiply(1.0, 10.0), -19.0);
  EXPECT_EQ(AddDouble(10.0, 1.0), 7.0);
  EXPECT_EQ(AddDouble(1.0, 10.0), -29.0);
  // Full double precision both ways.
  EXPECT_EQ(Multiply(0.1, 0.0), 0.1);
  EXPECT_EQ(AddDouble(1e-310, 0.0), 1e-310);
}

TEST(EntryCall, ReturnTwoStringsPassesTheFirstBufferFirst) {
  Recorder recorder;
  TextBuffer buf1, buf2;
  buf1.fill('x');
  buf2.fill('y');
  ReturnTwoStrings(buf1, buf2);
  EXPECT_EQ(text(buf1), "first");
  EXPECT_EQ(text(buf2), "second");
}

class IntegerEntryResult : public testing::TestWithParam<std::int32_t> {};

std::string resultName(const testing::TestParamInfo<std::int32_t> &info) {
  return "Result" + std::to_string(static_cast<std::uint32_t>(info.param));
}

TEST_P(IntegerEntryResult, VersionStoresItAndSucceedsAndGetAzimuthReturnsIt) {
  Recorder recorder;
  recorder.SetEntryResult(GetParam());
  TextBuffer buf1;
  buf1.fill('x');
  std::int32_t numChar = 1234;
  EXPECT_TRUE(Version(buf1, numChar));
  EXPECT_EQ(numChar, GetParam());
  EXPECT_EQ(text(buf1), "recorder 1.0");
  EXPECT_EQ(getAzimuth(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(, IntegerEntryResult, testing::Values(0, -7, 359, INT32_MIN), resultName);

struct AnderResultCase {
  std::int32_t entryResult;
  bool expected;
};

class AnderResult : public testing::TestWithParam<AnderResultCase> {};

TEST_P(AnderResult, TrueForEveryNonZeroEntryResult) {
  Recorder recorder;
  recorder.SetEntryResult(GetParam().entryResult);
  EXPECT_EQ(ANDER(true, true), GetParam().expected);
  EXPECT_EQ(ANDER(false, false), GetParam().expected); // the AND is the entry's
}

// 0x100 and INT32_MIN have a zero low byte: the whole 32 bits count.
INSTANTIATE_TEST_SUITE_P(, AnderResult,
                         testing::Values(AnderResultCase{1, true}, AnderResultCase{2, true},
                                         AnderResultCase{-1, true}, AnderResultCase{0, false},
                                         AnderResultCase{0x100, true},
                                         AnderResultCase{INT32_MIN, true}),
                         [](const testing::TestParamInfo<AnderResultCase> &info) {
                           return "Result" + std::to_string(static_cast<std::uint32_t>(
                                                 info.param.entryResult));
                         });

TEST(AnderSlots, EachFlagArrivesAsExactlyZeroOrOne) {
  Recorder recorder;
  for (bool a : {false, true})
    for (bool b : {false, true}) {
      ANDER(a, b);
      EXPECT_EQ(recorder.AnderSlots(), std::make_pair(std::uint32_t{a}, std::uint32_t{b}))
          << "ANDER(" << a << ", " << b << ")";
    }
}

} // namespace
