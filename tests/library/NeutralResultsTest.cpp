// Without a loadable rotor library every wrapper gives its neutral result
// and touches nothing it was handed.
#include "NeutralResults.h"
#include "RotorFixture.h"
#include "TessarinLibrary.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

bool fileExists(const std::wstring &path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class NotLoadableRotorLibrary : public testing::TestWithParam<const wchar_t *> {};

TEST_P(NotLoadableRotorLibrary, EveryWrapperGivesItsNeutralResult) {
  // lib_other_arch holds a rotor.dll of the other architecture, copied there
  // when the build that makes it has run.
  const bool otherArch = std::wstring(GetParam()) == L"lib_other_arch";
  if (otherArch && !fileExists(FixtureDirectory(GetParam()) + L"\\rotor.dll"))
    GTEST_SKIP() << "no rotor.dll of the other architecture has been built";
  ScopedRotorFixture fixture(GetParam());
  ExpectNeutralResults();
  EXPECT_EQ(GetModuleHandleW(L"rotor.dll"), nullptr);
}

// "none" is an empty folder; "lib_other_arch" a library of the other
// processor architecture, which the loader refuses; "rc_refuses" a library
// whose DllMain returns FALSE, "broken_dllmain" one whose DllMain faults.
INSTANTIATE_TEST_SUITE_P(, NotLoadableRotorLibrary,
                         testing::Values(L"none", L"lib_other_arch", L"rc_refuses",
                                         L"broken_dllmain"),
                         [](const testing::TestParamInfo<const wchar_t *> &info) {
                           const std::wstring name = info.param;
                           if (name == L"none")
                             return "NoFile";
                           if (name == L"lib_other_arch")
                             return "OtherArch";
                           return name == L"rc_refuses" ? "StartRefused" : "StartFaults";
                         });

} // namespace
