// The main icon, read back from the built program: the sizes its group lists,
// the form of each image, and which image the system picks for each size.
#include "ProductImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

namespace {
using ::testing::UnorderedElementsAre;

// One entry of an icon group as stored (GRPICONDIRENTRY, packed).
struct GroupEntry {
  int width, height; // 256 is stored as 0
  int colorCount, planes, bitCount;
  std::uint32_t bytesInResource;
  WORD id;
};

// Copies the bytes instead of casting the pointer, because fields may be unaligned: the first
// entry's byte count lies at 6 + 8 = 14, no multiple of 4. T must be trivially copyable, and the
// value is taken in the machine's own byte order.
template <typename T> T Read(std::span<const std::byte> bytes, std::size_t offset) {
  if (offset + sizeof(T) > bytes.size())
    throw std::runtime_error("resource shorter than its layout");
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// PNG stores its numbers with the highest byte first: 00 00 01 00 gives 256. There is no length
// check here, so the caller must first make sure that four bytes exist at offset.
std::uint32_t ReadBigEndian32(std::span<const std::byte> bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | std::to_integer<std::uint32_t>(bytes[offset + i]);
  return value;
}

// Each test gets a fresh fixture with the program opened and its icon group decoded into entries.
// The tests then go from an entry to its image through EntryOfSize and Image.
class MainIcon : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(Read<WORD>(group, 0), 0) << "reserved";
    ASSERT_EQ(Read<WORD>(group, 2), 1) << "resource type: icon";
    const WORD count = Read<WORD>(group, 4);
    // The group has a 6-byte header and then packed entries of 14 bytes, so the second entry
    // starts at 20 and five entries end at 76.
    for (std::size_t i = 0, at = 6; i < count; ++i, at += 14) {
      const auto side = [](BYTE stored) { return stored == 0 ? 256 : int{stored}; };
      // The byte at offset 3 of an entry is reserved, so reading goes from the colour count at 2
      // straight to the planes at 4.
      entries.push_back({side(Read<BYTE>(group, at)), side(Read<BYTE>(group, at + 1)),
                         Read<BYTE>(group, at + 2), Read<WORD>(group, at + 4),
                         Read<WORD>(group, at + 6), Read<std::uint32_t>(group, at + 8),
                         Read<WORD>(group, at + 12)});
    }
  }

  // Compares the width only and returns the first match. The reference points into entries and
  // holds as long as that vector is unchanged.
  const GroupEntry &EntryOfSize(int size) const {
    for (const GroupEntry &entry : entries)
      if (entry.width == size)
        return entry;
    throw std::runtime_error("no image of " + std::to_string(size) + " px");
  }

  std::span<const std::byte> Image(const GroupEntry &entry) const {
    return image.Resource(RT_ICON, MAKEINTRESOURCEW(entry.id));
  }

  // Declared before group, because members are initialised in this order and group is a view into
  // the resources that image keeps mapped.
  ProductImage image;
  std::span<const std::byte> group = image.Resource(RT_GROUP_ICON, L"MAINICON");
  std::vector<GroupEntry> entries;
};

TEST_F(MainIcon, GroupListsFiveSquareSizesAt32BitsPerPixel) {
  std::vector<std::tuple<int, int, int, int, int>> listed;
  for (const GroupEntry &entry : entries) {
    listed.emplace_back(entry.width, entry.height, entry.colorCount, entry.planes, entry.bitCount);
    // The length in the group must agree with the real length of the image resource that the
    // entry's id leads to.
    EXPECT_EQ(Image(entry).size(), entry.bytesInResource) << entry.width << " px";
  }
  EXPECT_THAT(listed,
              UnorderedElementsAre(std::tuple{16, 16, 0, 1, 32}, std::tuple{24, 24, 0, 1, 32},
                                   std::tuple{32, 32, 0, 1, 32}, std::tuple{48, 48, 0, 1, 32},
                                   std::tuple{256, 256, 0, 1, 32}));
}

TEST_F(MainIcon, LargestImageIsA256PixelPngWithAlpha) {
  const std::span<const std::byte> png = Image(EntryOfSize(256));
  const std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Covers every fixed offset read below: 8 bytes of signature plus a 25-byte IHDR chunk, made of
  // length 4, type 4, data 13 and checksum 4.
  ASSERT_GE(png.size(), 33u);
  EXPECT_EQ(std::memcmp(png.data(), signature.data(), signature.size()), 0);
  // The first chunk is IHDR: width, height, bit depth, colour type.
  EXPECT_EQ(std::memcmp(png.data() + 12, "IHDR", 4), 0);
  // The chunk's data starts at 8 + 4 + 4 = 16 with the width; the height follows at 20.
  EXPECT_EQ(ReadBigEndian32(png, 16), 256u);
  EXPECT_EQ(ReadBigEndian32(png, 20), 256u);
  EXPECT_EQ(std::to_integer<int>(png[24]), 8) << "bits per channel";
  EXPECT_EQ(std::to_integer<int>(png[25]), 6) << "colour type: RGB with alpha";
}

class MainIconBitmap : public MainIcon, public ::testing::WithParamInterface<int> {};

// A 32-bit image: header, colour rows bottom-up with alpha, then the 1-bit mask.
TEST_P(MainIconBitmap, IsA32BitImageWithAlpha) {
  const int size = GetParam();
  const std::span<const std::byte> bits = Image(EntryOfSize(size));
  const auto header = Read<BITMAPINFOHEADER>(bits, 0);
  EXPECT_EQ(header.biSize, sizeof(BITMAPINFOHEADER));
  EXPECT_EQ(header.biWidth, size);
  EXPECT_EQ(header.biHeight, 2 * size) << "colour and mask";
  EXPECT_EQ(header.biPlanes, 1);
  EXPECT_EQ(header.biBitCount, 32);
  EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
  // Mask rows hold one bit per pixel and are padded to 32 bits: 24 pixels need 4 bytes, 48 pixels
  // need 8.
  const std::size_t maskRow = (size + 31) / 32 * 4;
  // For 16 pixels this is 40 + 1024 + 64 = 1128 bytes. It must be an ASSERT, as the alpha reads
  // below index bits without a check.
  ASSERT_EQ(bits.size(), sizeof(BITMAPINFOHEADER) + std::size_t(size * size) * 4 + maskRow * size);

  // The dial is round: a corner is clear, the centre opaque.
  const auto alpha = [&](int row, int column) {
    // A pixel is stored as blue, green, red, alpha, so alpha is its fourth byte. The centre of the
    // 16-pixel image is at 40 + (8 * 16 + 8) * 4 + 3 = 587.
    return std::to_integer<int>(bits[sizeof(BITMAPINFOHEADER) + (row * size + column) * 4 + 3]);
  };
  // Rows run bottom-up, so row 0, column 0 is the lower left corner.
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(size / 2, size / 2), 255);
}

// 256 is left out because that image is a PNG without a bitmap header.
INSTANTIATE_TEST_SUITE_P(Sizes, MainIconBitmap, ::testing::Values(16, 24, 32, 48));

class MainIconSize : public MainIcon, public ::testing::WithParamInterface<int> {};

// Windows picks the image whose size matches exactly, and can build an icon from it.
TEST_P(MainIconSize, SystemPicksAndLoadsTheImageOfThatSize) {
  const int size = GetParam();
  // The function takes a non-const pointer, hence the cast; TRUE asks for an icon rather than a
  // cursor. The result is the id of the chosen image, comparable with the entry's id.
  const int picked =
      LookupIconIdFromDirectoryEx(reinterpret_cast<PBYTE>(const_cast<std::byte *>(group.data())),
                                  TRUE, size, size, LR_DEFAULTCOLOR);
  EXPECT_EQ(picked, EntryOfSize(size).id);

  HICON icon = static_cast<HICON>(
      LoadImageW(image.Module(), L"MAINICON", IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  ASSERT_NE(icon, nullptr) << "error " << GetLastError();
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP colour{};
  // GetIconInfo hands over two new bitmaps that the caller must delete. The colour one is measured
  // first, then both bitmaps and the icon are freed before the sizes are compared.
  GetObjectW(info.hbmColor, sizeof colour, &colour);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
  EXPECT_EQ(colour.bmWidth, size);
  EXPECT_EQ(colour.bmHeight, size);
}

// Here 256 is included, so the system must also be able to build an icon from the PNG image.
INSTANTIATE_TEST_SUITE_P(Sizes, MainIconSize, ::testing::Values(16, 24, 32, 48, 256));
} // namespace
