// The rotor library wrappers as the 32-bit product compiles them, calling a
// stdcall i386 library: argument order and slots, who cleans the stack, and
// results read whole from the x87 stack.
#include "AbiRotorControls.h"
#include "NeutralResults.h"
#include "ShimRotorLibrary.h"
#include "StackDrift.h"
#include "TessarinLibrary.h"
#include "conversions/Errors.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Points the shim at the test library and holds a reference of it, so that
// what is set through its controls stays until the wrappers call it.
class Abi32 : public testing::Test {
protected:
  void SetUp() override {
    ShimUseRotorLibrary(TT_ABI_ROTOR);
    library_ = dlopen(TT_ABI_ROTOR, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    SetEntryResult(0);
    SetWideResult(WideResult::Computed);
  }
  void TearDown() override {
    ShimUseRotorLibrary("");
    if (library_ != nullptr)
      dlclose(library_);
  }
  void SetEntryResult(std::int32_t result) {
    control<SetEntryResultFunc>("SetEntryResult")(result);
  }
  void SetWideResult(WideResult result) { control<SetWideResultFunc>("SetWideResult")(result); }
  std::pair<std::uint32_t, std::uint32_t> AnderSlots() {
    std::uint32_t a = 0, b = 0;
    control<GetAnderSlotsFunc>("GetAnderSlots")(&a, &b);
    return {a, b};
  }

private:
  template <class Func> Func control(const char *name) {
    void *entry = dlsym(library_, name);
    if (entry == nullptr)
      throw std::runtime_error(name);
    return reinterpret_cast<Func>(entry);
  }
  void *library_ = nullptr;
};

std::string text(const TextBuffer &buffer) {
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

TEST_F(Abi32, ArithmeticPassesOperandsInOrder) {
  // Multiply answers a - 2b, Add answers a - 3b.
  EXPECT_EQ(Multiply(10.0, 1.0), 8.0);
  EXPECT_EQ(Multiply(1.0, 10.0), -19.0);
  EXPECT_EQ(AddDouble(10.0, 1.0), 7.0);
  EXPECT_EQ(AddDouble(1.0, 10.0), -29.0);
  EXPECT_EQ(Multiply(0.1, 0.0), 0.1);
}

TEST_F(Abi32, StringsIntegersAndVersionComeBackUnchanged) {
  SetEntryResult(-7);
  TextBuffer buf1, buf2;
  buf1.fill('x');
  buf2.fill('y');
  std::int32_t numChar = 1234;
  EXPECT_TRUE(Version(buf1, numChar));
  EXPECT_EQ(numChar, -7);
  EXPECT_EQ(text(buf1), "abi 32");
  EXPECT_EQ(getAzimuth(), -7);
  ReturnTwoStrings(buf1, buf2);
  EXPECT_EQ(text(buf1), "first");
  EXPECT_EQ(text(buf2), "second");
}

TEST_F(Abi32, AnderPassesEachFlagAsExactlyZeroOrOneInItsOwnSlot) {
  SetEntryResult(1);
  for (bool a : {false, true})
    for (bool b : {false, true}) {
      EXPECT_TRUE(ANDER(a, b));
      EXPECT_EQ(AnderSlots(), std::make_pair(std::uint32_t{a}, std::uint32_t{b}))
          << "ANDER(" << a << ", " << b << ")";
    }
}

TEST_F(Abi32, AnderTestsTheWholeResult) {
  struct Case {
    std::int32_t entryResult;
    bool expected;
  };
  for (Case c : {Case{1, true}, Case{2, true}, Case{-1, true}, Case{0, false}, Case{0x100, true},
                 Case{INT32_MIN, true}}) {
    SetEntryResult(c.entryResult);
    EXPECT_EQ(ANDER(true, true), c.expected) << "entry result " << c.entryResult;
  }
}

// Every entry removes its own arguments: calls from a frame with locals of
// its own, many times over, leave the stack and the locals as they were.
TEST_F(Abi32, EveryEntryCleansItsOwnArguments) {
  SetEntryResult(5);
  volatile std::uint32_t canaryBelow = 0xC0FFEE11;
  TextBuffer buf1{}, buf2{};
  std::int32_t numChar = 0;
  volatile std::uint32_t canaryAbove = 0xC0FFEE22;
  for (int round = 0; round < 50; ++round) {
    double product = 0, sum = 0;
    std::int32_t azimuth = 0;
    bool anded = false, versioned = false;
    EXPECT_EQ(StackDrift([&] { versioned = Version(buf1, numChar); }), 0) << "Version";
    EXPECT_EQ(StackDrift([&] { product = Multiply(round, 1.0); }), 0) << "Multiply";
    EXPECT_EQ(StackDrift([&] { azimuth = getAzimuth(); }), 0) << "getAzimuth";
    EXPECT_EQ(StackDrift([&] { sum = AddDouble(round, 1.0); }), 0) << "AddDouble";
    EXPECT_EQ(StackDrift([&] { ReturnTwoStrings(buf1, buf2); }), 0) << "ReturnTwoStrings";
    EXPECT_EQ(StackDrift([&] { anded = ANDER(true, false); }), 0) << "ANDER";
    ASSERT_TRUE(versioned && numChar == 5 && azimuth == 5 && anded);
    ASSERT_EQ(product, round - 2.0);
    ASSERT_EQ(sum, round - 3.0);
  }
  EXPECT_EQ(canaryBelow, 0xC0FFEE11u);
  EXPECT_EQ(canaryAbove, 0xC0FFEE22u);
}

// The x87 result is read whole and narrowed to a double only when stored,
// with the checks of an armed overflow and invalid-operation trap.
struct WideCase {
  WideResult entryResult;
  enum { Returns, Overflow, InvalidOp } outcome;
  double expected; // when it returns; NaN stands for any NaN
};

class Abi32WideResult : public Abi32, public testing::WithParamInterface<WideCase> {};

TEST_P(Abi32WideResult, IsCheckedWhenStoredAsDouble) {
  SetWideResult(GetParam().entryResult);
  for (auto wrapper : {&Multiply, &AddDouble}) {
    const char *name = wrapper == &Multiply ? "Multiply" : "AddDouble";
    switch (GetParam().outcome) {
    case WideCase::Overflow:
      EXPECT_THROW(wrapper(1.0, 2.0), EOverflow) << name;
      break;
    case WideCase::InvalidOp:
      EXPECT_THROW(wrapper(1.0, 2.0), EInvalidOp) << name;
      break;
    case WideCase::Returns:
      const double result = wrapper(1.0, 2.0);
      if (std::isnan(GetParam().expected))
        EXPECT_TRUE(std::isnan(result)) << name << " gave " << result;
      else
        EXPECT_EQ(result, GetParam().expected) << name;
      break;
    }
  }
}

const WideCase wideCases[] = {
    {WideResult::TooLarge, WideCase::Overflow, 0},
    {WideResult::TooLargeNegative, WideCase::Overflow, 0},
    {WideResult::SignallingNaN, WideCase::InvalidOp, 0},
    {WideResult::JustAboveDoubleMax, WideCase::Returns, DBL_MAX},
    {WideResult::TooSmall, WideCase::Returns, 0.0},
    {WideResult::Infinity, WideCase::Returns, HUGE_VAL},
    {WideResult::QuietNaN, WideCase::Returns, NAN},
};

const char *name(WideResult result) {
  static const char *const names[] = {"Computed",           "TooLarge",     "TooLargeNegative",
                                      "JustAboveDoubleMax", "TooSmall",     "Infinity",
                                      "QuietNaN",           "SignallingNaN"};
  return names[static_cast<int>(result)];
}

void PrintTo(const WideCase &wideCase, std::ostream *out) {
  *out << name(wideCase.entryResult);
}

std::string wideCaseName(const testing::TestParamInfo<WideCase> &info) {
  return name(info.param.entryResult);
}

INSTANTIATE_TEST_SUITE_P(, Abi32WideResult, testing::ValuesIn(wideCases), wideCaseName);

TEST(Abi32NoLibrary, EveryWrapperGivesItsNeutralResult) {
  ShimUseRotorLibrary("");
  ExpectNeutralResults();
}

} // namespace
