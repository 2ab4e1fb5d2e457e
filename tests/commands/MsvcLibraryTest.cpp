// Libraries built as Microsoft's compiler builds them (SEH, C++ exceptions
// and the run-time of vcruntime140 and ucrtbase): what an entry handles
// itself shows its own answer and no box, as in any host; what escapes is
// named in the library, after its __finally blocks and destructors ran.
#include "AddressDigits.h"
#include "CommandWindow.h"
#include "MsvcLibraries.h"
#include "RotorFixture.h"

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <utility>

namespace {

using namespace msvc_libraries;
using MsvcLibrary = CommandWindow;

// The table's text as a pattern of the box's whole text.
std::wstring boxPattern(const std::string &text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  const std::wstring digits(ADDRESS_DIGITS);
  const std::pair<std::string, std::string> markers[] = {
      {"{address}", "[0-9A-F]" + std::string(digits.begin(), digits.end())},
      {"{null}", std::string(sizeof(void *) * 2, '0')}};
  std::string pattern;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t next = text.size();
    const std::pair<std::string, std::string> *found = nullptr;
    for (const auto &marker : markers)
      if (const std::size_t where = text.find(marker.first, at); where < next) {
        next = where;
        found = &marker;
      }
    pattern += std::regex_replace(text.substr(at, next - at), special, R"(\$&)");
    if (found == nullptr)
      break;
    pattern += found->second;
    at = next + found->first.size();
  }
  pattern += "\\.";
  return std::wstring(pattern.begin(), pattern.end());
}

TEST_F(MsvcLibrary, HandledFaultsAnswerAndEscapesAreNamedTwice) {
  const struct {
    Entry entry;
    TButton *button;
    std::function<std::wstring()> shown;
  } entries[] = {
      {Entry::Multiply, form->btnMultiplyDoubles, [this] { return form->ebResult->Text(); }},
      {Entry::Add, form->btnAddDouble, [this] { return form->ebResult->Text(); }},
      {Entry::getAzimuth, form->btnGetAzimuth, [this] { return form->lblGetAzimuth->Caption(); }},
      {Entry::ANDER, form->btnAND, nullptr},
  };
  for (const Case &c : cases) {
    if (c.behaviour == Behaviour::EndsProcess)
      continue;
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.fixture)) + " " + c.says.front());
    ScopedRotorFixture library(c.fixture);
    const auto *entry = std::find_if(std::begin(entries), std::end(entries),
                                     [&](const auto &e) { return e.entry == c.entry; });
    ASSERT_NE(entry, std::end(entries));
    for (int round = 0; round < 2; ++round) {
      if (c.behaviour == Behaviour::Answers) {
        ClickQuietly(entry->button);
        EXPECT_EQ(entry->shown(), std::wstring(c.says.front().begin(), c.says.front().end()));
      } else {
        ExpectErrorBoxMatching(ClickForBox(entry->button), boxPattern(c.says.front()));
      }
    }
  }
}

TEST_F(MsvcLibrary, AnEscapeRunsTheLibrarysFinallyBlocksAndDestructors) {
  // msvc_cleanup: Add's access violation escapes a __finally, ANDER's
  // std::runtime_error a local object's destructor; Version counts both.
  ScopedRotorFixture library(L"msvc_cleanup");
  for (int round = 1; round <= 2; ++round) {
    ClickForBox(form->btnAddDouble);
    ClickForBox(form->btnAND);
    const std::wstring count = std::to_wstring(round);
    ExpectMessageBox(ClickForBox(form->btnVersion),
                     L"Version: cleanup: __finally " + count + L", destructor " + count +
                         L" and numChar = " + std::to_wstring(2 * round));
  }
}

} // namespace
