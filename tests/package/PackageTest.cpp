// The unpacked release (TT_PACKAGE_DIR), used as a user would use it: this
// build's edition started from its folder beside its sample rotor.dll, and
// its rotorcheck given its own sample and the other edition's.
#include "MessageBoxes.h"
#include "RunRotorcheck.h"
#include "RunningProgram.h"
#include "WindowReading.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

// Limit for one wait, in milliseconds. The wait for the message box and the wait for the exit each
// get the full 15 seconds.
constexpr DWORD StepTimeoutMs = 15000;
// A pointer has 8 bytes in a 64-bit build and 4 in a 32-bit one, so the build of the tests decides
// which edition they start.
constexpr bool Is64Bit = sizeof(void *) == 8;

// Turns "C:/out" into "C:\out". The separators matter because a path built from this folder is
// searched for, letter by letter, in rotorcheck's output. Throws when the variable is unset or
// empty, which fails the calling test.
fs::path packageFolder() {
  const wchar_t *value = _wgetenv(L"TT_PACKAGE_DIR");
  if (value == nullptr || *value == L'\0')
    throw std::runtime_error("TT_PACKAGE_DIR is not set: the host build runs this test");
  return fs::path(value).make_preferred();
}

// The edition built like these tests, and the other one.
fs::path ownEdition() {
  // The 64-bit edition lies in x64 below the 32-bit one, which takes the package's top folder.
  return Is64Bit ? packageFolder() / "x64" : packageFolder();
}
fs::path otherEdition() {
  return Is64Bit ? packageFolder() : packageFolder() / "x64";
}

bool contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

TEST(Release, EditionShowsTheSampleVersionThroughItsWindow) {
  const fs::path folder = ownEdition();
  RunningProgram program(folder / "TessarinTest.exe", folder);
  ASSERT_TRUE(program.Started());
  HWND form = program.WaitForMainWindow();
  ASSERT_NE(form, nullptr) << "no Form6 window";
  HWND button = FindDescendant(form, L"Button", L"btnVersion");
  ASSERT_NE(button, nullptr);

  // Posted, not sent: a sent click would return only after its handler, which is held up while the
  // modal box is open, so the test could never reach the box.
  PostMessageW(button, BM_CLICK, 0, 0);
  HWND box = WaitForMessageBox(program.Id(), StepTimeoutMs);
  ASSERT_NE(box, nullptr) << "no box for Version";
  // Read before OK is pressed, since the box and its texts are gone afterwards.
  const SeenBox seen = ReadMessageBox(box);
  EXPECT_TRUE(PressOk(box));
  EXPECT_EQ(seen.title, L"Tessarintest"); // from the executable's name
  EXPECT_EQ(seen.texts, std::vector<std::wstring>{L"Version: Sample rotor 1.0 and numChar = 16"});

  PostMessageW(form, WM_CLOSE, 0, 0);
  // A wait that yields no value also fails here, because an empty optional differs from one
  // holding 0.
  EXPECT_EQ(program.WaitForExit(StepTimeoutMs), std::optional<DWORD>(0));
}

TEST(Release, RotorcheckFindsItsEditionsSampleAndAllIsWell) {
  const fs::path folder = ownEdition();
  // The empty argument list leaves it to rotorcheck to find the library, hence the "found in the
  // program's folder" expected below.
  const RotorcheckRun run = RunRotorcheck({}, {folder / "rotorcheck.exe", folder, {}});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_TRUE(
      contains(run.output, (folder / "rotor.dll").string() + " (found in the program's folder)"))
      << run.output;
  EXPECT_TRUE(
      contains(run.output, "Result: all six entries are exported exactly and every call returned"))
      << run.output;
}

TEST(Release, RotorcheckGivenTheOtherSampleNamesTheOtherEdition) {
  const fs::path folder = ownEdition();
  const RotorcheckRun run = RunRotorcheck({(otherEdition() / "rotor.dll").wstring()},
                                          {folder / "rotorcheck.exe", folder, {}});
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  // The hint is relative to the edition's own folder: from x64 the 32-bit program is one level up,
  // from the top folder the 64-bit one is in x64.
  const std::string expected =
      Is64Bit ? "rotor.dll is 32-bit; this TessarinTest is 64-bit: use ..\\TessarinTest.exe.\n"
              : "rotor.dll is 64-bit; this TessarinTest is 32-bit: use x64\\TessarinTest.exe.\n";
  EXPECT_TRUE(contains(run.output, expected)) << run.output;
}

// Both editions carry the project's version, the one in the zip's name.
TEST(Release, BothEditionsCarryTheProjectVersion) {
  // Version records are read as data, so either build of the tests can check both programs.
  for (const fs::path &exe :
       {packageFolder() / "TessarinTest.exe", packageFolder() / "x64" / "TessarinTest.exe"}) {
    SCOPED_TRACE(exe.string());
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    ASSERT_NE(size, 0u) << "no version record";
    std::vector<std::byte> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, data.data()));
    for (const wchar_t *name : {L"FileVersion", L"ProductVersion"}) {
      void *value = nullptr;
      UINT length = 0;
      const std::wstring query = std::wstring(L"\\StringFileInfo\\040904E4\\") + name;
      ASSERT_TRUE(VerQueryValueW(data.data(), query.c_str(), &value, &length)) << name;
      // The record has four parts: a project version of 1.0.0 must appear as 1.0.0.0. The value
      // points into data, which therefore has to stay alive until here.
      EXPECT_EQ(std::wstring(static_cast<const wchar_t *>(value)),
                std::wstring(TT_PROJECT_VERSION) + L".0")
          << name;
    }
  }
}

} // namespace
