// The version record as stored: a tree of blocks, each with a key, a value and children.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

struct VersionBlock {
  std::wstring key;
  bool isText = false;
  std::vector<std::byte> value; // a binary value as stored
  std::wstring text;            // a text value, without its terminating zero
  std::vector<VersionBlock> children;

  std::vector<std::wstring> ChildKeys() const;
  // The one child with this key; throws std::runtime_error when there is none.
  const VersionBlock &Child(const std::wstring &childKey) const;
};

// Reads the record's outermost block; throws std::runtime_error when a length
// runs past the data.
VersionBlock ParseVersionBlock(std::span<const std::byte> record);
