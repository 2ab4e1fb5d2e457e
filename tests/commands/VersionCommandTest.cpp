// "btnVersion": the library's version text and number in a plain message box,
// or "Failure" when the library or its entry is missing.
#include "CommandWindow.h"
#include "RotorFixture.h"

#include <string>

namespace {

// The 256 bytes cmd_full_text writes, decoded as the system decodes them.
std::wstring fullBufferText() {
  std::string bytes;
  for (int i = 0; i < 256; ++i)
    bytes += static_cast<char>('0' + i % 10);
  bytes.back() = static_cast<char>(0xE9);
  std::wstring text(256, L'\0');
  text.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_ACP, 0, bytes.data(), 256, text.data(), 256)));
  return text;
}

using VersionCommand = CommandWindow;

TEST_F(VersionCommand, ShowsTheTextAndTheNumberUnderTheApplicationsTitle) {
  ScopedRotorFixture library(L"cmd_rotor");
  ExpectMessageBox(ClickForBox(form->btnVersion), L"Version: Cmd rotor 7.3 and numChar = 73");
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

TEST_F(VersionCommand, ShowsTheWholeBufferOrThePartBeforeItsFirstZeroByte) {
  const std::wstring full = fullBufferText();
  ASSERT_EQ(full.size(), 256u);
  struct Case {
    const wchar_t *fixture;
    std::wstring shown;
  };
  const Case cases[] = {
      {L"cmd_full_text", L"Version: " + full + L" and numChar = -2147483648"},
      {L"cmd_cut_text", L"Version: front part and numChar = -1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.fixture)));
    ScopedRotorFixture library(c.fixture);
    ExpectMessageBox(ClickForBox(form->btnVersion), c.shown);
  }
}

TEST_F(VersionCommand, SaysFailureWithoutTheLibraryOrItsEntry) {
  // cmd_no_add has no "Version" entry.
  for (const wchar_t *fixture : {L"none", L"cmd_no_add"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(fixture)));
    ScopedRotorFixture library(fixture);
    ExpectMessageBox(ClickForBox(form->btnVersion), L"Failure");
  }
}

} // namespace
