// The watch on entry calls (what the hung-call notice hangs on): each call of
// an entry that was found is watched from just before it to just after it,
// however it ends, and only while a watch is installed.
#include "guard/call/EntryCallWatch.h"
#include "RotorFixture.h"
#include "TessarinLibrary.h"
#include "conversions/Errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> seen;

void recordBegan(std::wstring_view entry, std::wstring_view module) {
  seen.push_back(L"began " + std::wstring(entry) + L" in " + std::wstring(module));
}

void recordEnded() {
  seen.push_back(L"ended");
}

TEST(EntryCallWatch, EachCallIsWatchedFromBeforeToAfterHoweverItEnds) {
  seen.clear();
  {
    const ScopedRotorFixture faulting(L"rc_fault"); // getAzimuth reads address 0
    WatchEntryCalls({&recordBegan, &recordEnded});
    EXPECT_EQ(Multiply(2.0, 3.0), 6.0);
    EXPECT_THROW(getAzimuth(), EAccessViolation);
  }
  {
    const ScopedRotorFixture missing(L"rc_missing"); // no Multiply: nothing is called
    EXPECT_EQ(Multiply(2.0, 3.0), 0.0);
    WatchEntryCalls({});
    TextBuffer buffer{};
    std::int32_t numChar = 0;
    EXPECT_TRUE(Version(buffer, numChar)); // called, but no longer watched
  }
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"began Multiply in rotor.dll", L"ended",
                                             L"began getAzimuth in rotor.dll", L"ended"}));
}

} // namespace
