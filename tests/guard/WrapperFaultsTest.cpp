// Faults inside the rotor library reached through the program's own wrappers:
// each one is the program's error, and the program and library go on.
#include "AddressDigits.h"
#include "GuardTestSupport.h"
#include "RotorFixture.h"
#include "TessarinLibrary.h"
#include "guard/faults/GuardErrors.h"

#include <cfloat>
#include <regex>

namespace {

struct WrapperCase {
  const char *name;
  // Lambdas without captures convert to plain function pointers, so a case can't carry state
  // between attempts and builds its arguments afresh in each call.
  void (*call)();
  // A typeid object lives until the program ends, so holding a reference to it in a static table
  // can't dangle.
  const std::type_info &error;
  const wchar_t *message; // a pattern
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on failure instead
// of raw bytes, so it must stay in the namespace of WrapperCase.
void PrintTo(const WrapperCase &c, std::ostream *out) {
  *out << c.name;
}

const WrapperCase wrapperCases[] = {
    {"VersionReadsNull",
     [] {
       TextBuffer buffer{};
       std::int32_t numChar = 0;
       Version(buffer, numChar);
     },
     typeid(EAccessViolation),
     L"Access violation at address [0-9A-F]" ADDRESS_DIGITS L" in module 'rotor\\.dll'\\. "
     L"Read of address 0" ADDRESS_DIGITS},
    {"ReturnTwoStringsWritesReadOnlyData",
     [] {
       TextBuffer first{}, second{};
       ReturnTwoStrings(first, second);
     },
     typeid(EAccessViolation),
     L"Access violation at address [0-9A-F]" ADDRESS_DIGITS L" in module 'rotor\\.dll'\\. "
     L"Write of address [0-9A-F]" ADDRESS_DIGITS},
    {"ANDERCallsNull", [] { ANDER(true, true); }, typeid(EAccessViolation),
     L"Access violation at address "
     L"0" ADDRESS_DIGITS L" in module ''\\. Execution of address 0" ADDRESS_DIGITS},
    {"MultiplyOverflows", [] { Multiply(DBL_MAX, 10.0); }, typeid(EOverflow),
     L"Floating point overflow"},
    {"AddDividesByZero", [] { AddDouble(1.0, 0.0); }, typeid(EZeroDivide),
     L"Floating point division by zero"},
    {"AddDividesZeroByZero", [] { AddDouble(0.0, 0.0); }, typeid(EInvalidOp),
     L"Invalid floating point operation"},
    {"getAzimuthDividesAnIntegerByZero", [] { getAzimuth(); }, typeid(EDivByZero),
     L"Division by zero"},
};

class WrapperFaultTest : public testing::TestWithParam<WrapperCase> {};

TEST_P(WrapperFaultTest, RaisesTheErrorEveryTimeAndTheLibraryGoesOn) {
  const WrapperCase &c = GetParam();
  // Declared outside the loop, so the three attempts and the ordinary calls after them run under
  // one fixture.
  ScopedRotorFixture fixture(L"guard_rotor");
  // Repeating shows that handling one fault leaves the next call able to raise the same fault
  // again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    try {
      c.call();
      ADD_FAILURE() << "raised nothing";
    } catch (const Exception &error) {
      // typeid of a reference gives the thrown object's own type, so a class derived from the
      // expected one fails here although the catch accepts it.
      EXPECT_EQ(typeid(error), c.error) << error.what();
      // regex_match must cover the whole message, so extra text before or after the pattern fails
      // too.
      EXPECT_TRUE(std::regex_match(error.Message(), std::wregex(c.message))) << error.what();
    }
  }
  // The functions that just faulted are called with harmless arguments: AddDouble(1.0, 4.0)
  // divides to 0.25, where a second argument of 0.0 raised.
  EXPECT_EQ(Multiply(2.0, 3.0), 6.0);
  EXPECT_EQ(Multiply(1e-300, 1e-300), 0.0); // underflow passes
  EXPECT_EQ(AddDouble(1.0, 4.0), 0.25);
  EXPECT_FALSE(ANDER(true, false));
}

// The case name becomes part of the test name, so it must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Entries, WrapperFaultTest, testing::ValuesIn(wrapperCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
