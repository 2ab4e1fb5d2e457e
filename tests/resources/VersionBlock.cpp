/*
 * Parses a stored version record into a tree of VersionBlock values. ParseVersionBlock starts a
 * Reader at offset 0, and Block then calls itself for each child, checking lengths against the
 * data and the enclosing block. Keys, texts and values are copied, so the tree doesn't need the
 * record afterwards.
 */
#include "VersionBlock.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {
// Offsets are counted from the start of the record, which is 32-bit aligned.
std::size_t Align4(std::size_t offset) {
  // Rounds up to a multiple of 4: 38 becomes 40, and 40 stays 40.
  return (offset + 3) & ~std::size_t{3};
}

class Reader {
public:
  explicit Reader(std::span<const std::byte> record) : record_(record) {}

  std::uint16_t Word(std::size_t offset) const {
    Need(offset, 2);
    std::uint16_t value;
    std::memcpy(&value, record_.data() + offset, 2);
    return value;
  }

  void Need(std::size_t offset, std::size_t size) const {
    // Written as a subtraction after the first test, so that a huge offset or size can't wrap
    // around and pass.
    if (offset > record_.size() || size > record_.size() - offset)
      throw std::runtime_error("version record: block runs past the end");
  }

  std::span<const std::byte> Bytes(std::size_t offset, std::size_t size) const {
    Need(offset, size);
    return record_.subspan(offset, size);
  }

  // Reads the block at offset and returns where it ends.
  std::size_t Block(std::size_t offset, VersionBlock &block) const {
    const std::size_t length = Word(offset);
    const std::size_t valueLength = Word(offset + 2);
    block.isText = Word(offset + 4) == 1;
    // The header is three 16-bit words. The minimum of 6 also guarantees that each child moves the
    // loop below forward.
    if (length < 6)
      throw std::runtime_error("version record: block shorter than its header");
    Need(offset, length);
    const std::size_t end = offset + length;

    std::size_t at = offset + 6;
    while (at < end && Word(at) != 0) {
      block.key.push_back(static_cast<wchar_t>(Word(at)));
      at += 2;
    }
    // Skips the key's terminating zero and the padding. For VS_VERSION_INFO at offset 0, the 15
    // characters end at 36, the zero at 38, and the value starts at 40.
    at = Align4(at + 2);

    // A text value's length counts characters, a binary one's bytes.
    const std::size_t valueBytes = block.isText ? valueLength * 2 : valueLength;
    if (at + valueBytes > end)
      throw std::runtime_error("version record: value runs past its block");
    const std::span<const std::byte> value = Bytes(at, valueBytes);
    if (block.isText) {
      for (std::size_t i = 0; i + 1 < valueBytes; i += 2)
        block.text.push_back(static_cast<wchar_t>(Word(at + i)));
      // Drops one terminating zero, if the stored length included it.
      if (!block.text.empty() && block.text.back() == L'\0')
        block.text.pop_back();
    } else {
      block.value.assign(value.begin(), value.end());
    }
    at = Align4(at + valueBytes);

    while (at < end) {
      VersionBlock child;
      const std::size_t childEnd = Block(at, child);
      if (childEnd > end)
        throw std::runtime_error("version record: block runs past its parent");
      block.children.push_back(std::move(child));
      // Padding after the last child may carry at beyond end; the loop then simply stops.
      at = Align4(childEnd);
    }
    return end;
  }

private:
  std::span<const std::byte> record_;
};
} // namespace

std::vector<std::wstring> VersionBlock::ChildKeys() const {
  std::vector<std::wstring> keys;
  for (const VersionBlock &child : children)
    keys.push_back(child.key);
  return keys;
}

const VersionBlock &VersionBlock::Child(const std::wstring &childKey) const {
  for (const VersionBlock &child : children)
    if (child.key == childKey)
      return child;
  throw std::runtime_error("version record: no block named " +
                           std::string(childKey.begin(), childKey.end()));
}

VersionBlock ParseVersionBlock(std::span<const std::byte> record) {
  VersionBlock root;
  Reader(record).Block(0, root);
  return root;
}
