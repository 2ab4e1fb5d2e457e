// The current directory is out of the library search; the other places of
// the usual search stay. This program lies in a folder without a rotor.dll.
#include "RotorFixture.h"
#include "SafeDllSearch.h"
#include "TessarinLibrary.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// lib_recorder's getAzimuth answer when nothing set it otherwise.
constexpr std::int32_t recorderAzimuth = 271;

std::wstring environmentPath() {
  std::wstring path(32767, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size())));
  return path;
}

// Restores the current directory, PATH and the search order at the end.
class SafeSearch : public testing::Test {
protected:
  void TearDown() override {
    SetCurrentDirectoryW(directory_.c_str());
    SetEnvironmentVariableW(L"PATH", path_.c_str());
    SetDllDirectoryW(nullptr);
    ReleaseRotorCompletely();
  }

private:
  std::wstring directory_ = [] {
    std::wstring dir(MAX_PATH, L'\0');
    dir.resize(GetCurrentDirectoryW(MAX_PATH, dir.data()));
    return dir;
  }();
  std::wstring path_ = environmentPath();
};

TEST_F(SafeSearch, ALibraryInTheCurrentDirectoryIsNoLongerLoaded) {
  ReleaseRotorCompletely();
  ASSERT_TRUE(SetCurrentDirectoryW(FixtureDirectory(L"lib_recorder").c_str()));
  ASSERT_EQ(getAzimuth(), recorderAzimuth) << "the usual search finds the planted library";
  ReleaseRotorCompletely();

  RemoveCurrentDirectoryFromDllSearch();
  EXPECT_EQ(getAzimuth(), 0);
  EXPECT_EQ(GetModuleHandleW(L"rotor.dll"), nullptr);
}

TEST_F(SafeSearch, PathIsStillSearched) {
  ReleaseRotorCompletely();
  RemoveCurrentDirectoryFromDllSearch();
  ASSERT_TRUE(SetCurrentDirectoryW(FixtureDirectory(L"none").c_str()));
  const std::wstring path = FixtureDirectory(L"lib_recorder") + L";" + environmentPath();
  ASSERT_TRUE(SetEnvironmentVariableW(L"PATH", path.c_str()));
  EXPECT_EQ(getAzimuth(), recorderAzimuth);
}

} // namespace
