// This program lies beside its own rotor.dll (lib_recorder's): that one is
// still found when the current directory, out of the search, holds another.
#include "RotorFixture.h"
#include "SafeDllSearch.h"
#include "TessarinLibrary.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::int32_t recorderAzimuth = 271;

std::wstring programFolder() {
  wchar_t path[MAX_PATH];
  std::wstring text(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  return text.substr(0, text.find_last_of(L"\\/"));
}

TEST(SafeSearchOwnFolder, TheProgramsOwnFolderIsStillSearched) {
  RemoveCurrentDirectoryFromDllSearch();
  // lib_misnamed's getAzimuth is missing, so loading it would answer 0.
  for (const std::wstring &current : {FixtureDirectory(L"lib_misnamed"), programFolder()}) {
    ASSERT_TRUE(SetCurrentDirectoryW(current.c_str()));
    EXPECT_EQ(getAzimuth(), recorderAzimuth);
    ReleaseRotorCompletely();
  }
}

} // namespace
