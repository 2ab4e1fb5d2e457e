// The version record, read back from the built program both as the system
// reports it and as it is stored.
#include "ProductImage.h"
#include "VersionBlock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// The block's name is the language 0409 followed by the code page 04E4, both in hexadecimal.
const std::wstring kStringBlock = L"\\StringFileInfo\\040904E4\\";

// Loads the record through the system's version functions into data; Query and QueryText then look
// values up in that copy. The stored bytes are examined separately at the end, without this
// fixture.
class VersionRecord : public ::testing::Test {
protected:
  void SetUp() override {
    const std::wstring path = ProductExePath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    // A size of 0 means failure. The ASSERTs in SetUp keep the test body from running on an empty
    // buffer.
    ASSERT_NE(size, 0u) << "no version record, error " << GetLastError();
    data.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));
  }

  // The value the system finds under a query path, as bytes.
  std::vector<std::byte> Query(const std::wstring &subBlock) {
    void *value = nullptr;
    UINT length = 0;
    // A value that isn't found gives an empty vector, which the callers' size checks turn into a
    // failure.
    if (!VerQueryValueW(data.data(), subBlock.c_str(), &value, &length) || value == nullptr)
      return {};
    const auto *bytes = static_cast<const std::byte *>(value);
    // For the binary values queried here, length counts bytes. They are copied, so the result
    // doesn't depend on data.
    return {bytes, bytes + length};
  }

  std::wstring QueryText(const std::wstring &subBlock) {
    void *value = nullptr;
    UINT length = 0;
    // The placeholder makes a failed comparison show that the value was absent, and avoids
    // building a string from null.
    if (!VerQueryValueW(data.data(), subBlock.c_str(), &value, &length) || value == nullptr)
      return L"<missing>";
    // The stored text ends with a zero, so length isn't needed.
    return static_cast<const wchar_t *>(value);
  }

  // The system's queries return pointers into this buffer, so it must not be resized after SetUp.
  std::vector<std::byte> data;
};

TEST_F(VersionRecord, FixedPartSaysVersion1ApplicationFor32BitWindowsWithoutDate) {
  // The path of a single backslash stands for the root block, whose value is the fixed part.
  const std::vector<std::byte> value = Query(L"\\");
  // Must stop the test on a mismatch, since the copy below reads exactly this many bytes.
  ASSERT_EQ(value.size(), sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, value.data(), sizeof fixed);

  // A table with names, so that a failure says which field is wrong. Versions pack two 16-bit
  // numbers in each DWORD: 0x00010000 is 1.0 and the lower half 0 is 0.0, together 1.0.0.0.
  const struct {
    const char *field;
    DWORD actual, expected;
  } fields[] = {
      {"dwSignature", fixed.dwSignature, 0xFEEF04BD},
      {"dwFileVersionMS", fixed.dwFileVersionMS, 0x00010000},
      {"dwFileVersionLS", fixed.dwFileVersionLS, 0},
      {"dwProductVersionMS", fixed.dwProductVersionMS, 0x00010000},
      {"dwProductVersionLS", fixed.dwProductVersionLS, 0},
      {"dwFileFlagsMask", fixed.dwFileFlagsMask, 0x3F},
      {"dwFileFlags", fixed.dwFileFlags, 0},
      {"dwFileOS", fixed.dwFileOS, VOS__WINDOWS32},
      {"dwFileType", fixed.dwFileType, VFT_APP},
      {"dwFileSubtype", fixed.dwFileSubtype, 0},
      {"dwFileDateMS", fixed.dwFileDateMS, 0},
      {"dwFileDateLS", fixed.dwFileDateLS, 0},
  };
  for (const auto &field : fields)
    EXPECT_EQ(field.actual, field.expected) << field.field;
}

TEST_F(VersionRecord, SystemReadsBothVersionTexts) {
  EXPECT_EQ(QueryText(kStringBlock + L"FileVersion"), L"1.0.0.0");
  EXPECT_EQ(QueryText(kStringBlock + L"ProductVersion"), L"1.0.0.0");
}

TEST_F(VersionRecord, TranslationIsUsEnglishInCodePage1252) {
  const std::vector<std::byte> value = Query(L"\\VarFileInfo\\Translation");
  // One language and code page pair takes 4 bytes; a second translation would make it 8 and fail.
  ASSERT_EQ(value.size(), 4u);
  WORD pair[2];
  std::memcpy(pair, value.data(), sizeof pair);
  // The language comes first. Together the two numbers spell the name of the string block,
  // 040904E4, under which the texts are queried.
  EXPECT_EQ(pair[0], 0x0409);
  EXPECT_EQ(pair[1], 0x04E4);
}

// The system's queries can't list what a block holds; the stored tree can.
TEST(StoredVersionRecord, HoldsOneStringBlockWithExactlyTheTwoVersions) {
  ProductImage image;
  EXPECT_THAT(image.ResourceNames(RT_VERSION), ElementsAre(L"#1"));
  const VersionBlock root = ParseVersionBlock(image.Resource(RT_VERSION, MAKEINTRESOURCEW(1)));

  EXPECT_EQ(root.key, L"VS_VERSION_INFO");
  // The value's length is compared as stored here; its fields are checked through the system's
  // query above.
  EXPECT_EQ(root.value.size(), sizeof(VS_FIXEDFILEINFO));
  EXPECT_THAT(root.ChildKeys(), UnorderedElementsAre(L"StringFileInfo", L"VarFileInfo"));

  // A reference into root, which has to stay alive while strings is used.
  const VersionBlock &strings = root.Child(L"StringFileInfo");
  ASSERT_THAT(strings.ChildKeys(), ElementsAre(L"040904E4"));
  std::vector<std::pair<std::wstring, std::wstring>> values;
  for (const VersionBlock &value : strings.Child(L"040904E4").children) {
    // The parser fills text only for blocks marked as text, so this tells a wrongly typed value
    // from an empty one.
    EXPECT_TRUE(value.isText) << "binary value under " << value.key;
    EXPECT_TRUE(value.children.empty()) << "blocks nested under " << value.key;
    values.emplace_back(value.key, value.text);
  }
  // The order is free, but a further text such as a company name would fail.
  EXPECT_THAT(values, UnorderedElementsAre(
                          std::pair{std::wstring(L"FileVersion"), std::wstring(L"1.0.0.0")},
                          std::pair{std::wstring(L"ProductVersion"), std::wstring(L"1.0.0.0")}));

  EXPECT_THAT(root.Child(L"VarFileInfo").ChildKeys(), ElementsAre(L"Translation"));
}
} // namespace
