// The convention thunk on the real i386 stdcall layout: entries that leave
// their arguments, remove too many or too few bytes, or change a preserved
// register are named, and the caller's frame and the next call are intact.
#include "NotCopyable.h"
#include "ShimRotorLibrary.h"
#include "StackDrift.h"
#include "TessarinLibrary.h"
#include "guard/faults/GuardErrors.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

// Keeps its own handle on the shared object that the shim is told to load. dlopen hands out one
// counted copy per object, so a setting made through library_ reaches the same entries the rotor
// wrappers call. Not copyable, as each handle is closed once.
class BrokenLibrary : NotCopyable {
public:
  explicit BrokenLibrary(const char *path) : library_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    // Thrown before the shim is given the path: a constructor that fails runs no destructor, so
    // nothing would take the path back.
    if (library_ == nullptr)
      throw std::runtime_error(dlerror());
    ShimUseRotorLibrary(path);
  }
  ~BrokenLibrary() {
    // The empty path makes LoadLibraryW find no rotor library from here on.
    ShimUseRotorLibrary("");
    dlclose(library_);
  }
  // 0 changes no register; 1 to 4 pick EBX, ESI, EDI and EBP. Called as a plain C function, not as
  // a stdcall entry.
  void SetChangedRegister(std::int32_t index) {
    using Func = void (*)(std::int32_t);
    reinterpret_cast<Func>(dlsym(library_, "SetChangedRegister"))(index);
  }

private:
  void *library_;
};

// The breach's message, and how far the caller's stack pointer moved.
struct Outcome {
  std::string message;
  std::int32_t drift = 0;
};

// Runs the call inside StackDrift and catches the breach within the lambda, because
// StackDriftAround is bare assembly without unwind tables and an exception could not pass through
// it. The message stays empty when no breach is thrown.
Outcome callOf(const std::function<void()> &call) {
  Outcome outcome;
  outcome.drift = StackDrift([&] {
    try {
      call();
    } catch (const EContractBreach &breach) {
      outcome.message = breach.what();
    }
  });
  return outcome;
}

TEST(Abi32Convention, CdeclEntriesAreNamedAndTheStackIsPutBack) {
  BrokenLibrary library(TT_ABI_BROKEN_CDECL);
  TextBuffer buf1{}, buf2{};
  std::int32_t numChar = 0;
  struct Case {
    const char *entry;
    // What the entry's arguments take on the i386 stack: 4 for a pointer or a widened bool, 8 for
    // a double, so "Multiply" has 2 * 8 = 16.
    int bytes;
    std::function<void()> call;
  } cases[] = {
      {"Version", 4, [&] { Version(buf1, numChar); }},
      {"Multiply", 16, [] { Multiply(2, 3); }},
      {"Add", 16, [] { AddDouble(2, 3); }},
      {"ReturnTwoStrings", 8, [&] { ReturnTwoStrings(buf1, buf2); }},
      {"ANDER", 8, [] { ANDER(true, true); }},
  };
  for (const Case &c : cases) {
    const Outcome outcome = callOf(c.call);
    EXPECT_EQ(outcome.message,
              "\"" + std::string(c.entry) + "\" in rotor.dll did not remove its " +
                  std::to_string(c.bytes) +
                  " bytes of arguments: it is not stdcall (declare it __stdcall).");
    EXPECT_EQ(outcome.drift, 0) << c.entry;
  }
  // Without arguments there is nothing to remove, so this entry breaks no rule even here and shows
  // that calls still work after five breaches.
  EXPECT_EQ(getAzimuth(), 90);
}

TEST(Abi32Convention, WrongAmountsRemovedAreNamed) {
  BrokenLibrary library(TT_ABI_BROKEN_CONVENTION);
  TextBuffer buf1{}, buf2{};
  const Outcome tooMuch = callOf([] { Multiply(2, 3); });
  // 16 bytes of arguments and 4 too many: the entry took 20 off the stack.
  EXPECT_NE(tooMuch.message.find("\"Multiply\" in rotor.dll removed 4 bytes more than its 16"),
            std::string::npos)
      << tooMuch.message;
  EXPECT_EQ(tooMuch.drift, 0);
  const Outcome tooLittle = callOf([&] { ReturnTwoStrings(buf1, buf2); });
  EXPECT_NE(tooLittle.message.find("removed only 4 of its 8 bytes of arguments"), std::string::npos)
      << tooLittle.message;
  EXPECT_EQ(tooLittle.drift, 0);
  const Outcome pushedMore = callOf([] { ANDER(true, true); });
  EXPECT_NE(pushedMore.message.find("\"ANDER\" in rotor.dll left 4 bytes more on the stack"),
            std::string::npos)
      << pushedMore.message;
  EXPECT_EQ(pushedMore.drift, 0);
  EXPECT_EQ(AddDouble(2, 3), 5.0);
}

TEST(Abi32Convention, EachChangedPreservedRegisterIsNamedAndPutBack) {
  BrokenLibrary library(TT_ABI_BROKEN_CONVENTION);
  const char *names[] = {"EBX", "ESI", "EDI", "EBP"};
  // Starts at 1, since 0 means no change; names is therefore read at index - 1.
  for (std::int32_t index = 1; index <= 4; ++index) {
    library.SetChangedRegister(index);
    const std::string expected = std::string(" in rotor.dll changed the register ") +
                                 names[index - 1] + ", which the calling convention preserves";
    const Outcome azimuth = callOf([] { getAzimuth(); });
    EXPECT_NE(azimuth.message.find("\"getAzimuth\"" + expected), std::string::npos)
        << azimuth.message;
    // StackDriftAround holds the earlier stack pointer in ESI, so a changed ESI that got back to
    // it would spoil this figure too.
    EXPECT_EQ(azimuth.drift, 0);
    TextBuffer buf1{};
    std::int32_t numChar = 0;
    const Outcome version = callOf([&] { Version(buf1, numChar); });
    EXPECT_NE(version.message.find("\"Version\"" + expected), std::string::npos) << version.message;
  }
  // Without this the last choice, EBP, would still be in force and the call below would throw.
  library.SetChangedRegister(0);
  EXPECT_EQ(getAzimuth(), 90);
}

} // namespace
