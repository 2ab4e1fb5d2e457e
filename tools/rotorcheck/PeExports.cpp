#include "PeExports.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

class NotValidPe : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string &why) {
  throw NotValidPe(why);
}

// Offsets are 64-bit so that the sum of two 32-bit file fields cannot wrap.
using Offset = std::uint64_t;
using Bytes = std::span<const std::uint8_t>;

bool fits(Bytes bytes, Offset offset, Offset length) {
  return offset <= bytes.size() && length <= bytes.size() - offset;
}

// A little-endian field, checked against the bytes it is read from.
std::uint32_t readLe(Bytes bytes, Offset offset, unsigned width, const char *what) {
  if (!fits(bytes, offset, width))
    fail(std::string(what) + " lies beyond the end of the file");
  std::uint32_t value = 0;
  for (unsigned i = 0; i < width; ++i)
    value |= std::uint32_t{bytes[offset + i]} << (8 * i);
  return value;
}

std::uint16_t u16(Bytes bytes, Offset offset, const char *what) {
  return static_cast<std::uint16_t>(readLe(bytes, offset, 2, what));
}

std::uint32_t u32(Bytes bytes, Offset offset, const char *what) {
  return readLe(bytes, offset, 4, what);
}

struct Section {
  std::uint32_t virtualAddress = 0;
  std::uint32_t mappedSize = 0; // the part of the section its raw data backs
  std::uint32_t rawOffset = 0;
};

// Finds the file bytes behind a relative virtual address (RVA).
class SectionMap {
public:
  SectionMap(Bytes file, Offset tableOffset, std::uint16_t count) : file_(file) {
    if (count > MaxPeSections)
      fail("it claims " + std::to_string(count) + " sections (at most " +
           std::to_string(MaxPeSections) + " are allowed)");
    if (!fits(file, tableOffset, Offset{count} * 40))
      fail("the section table lies beyond the end of the file");
    for (std::uint16_t i = 0; i < count; ++i) {
      const Offset entry = tableOffset + Offset{i} * 40;
      const std::uint32_t virtualSize = u32(file, entry + 8, "a section header");
      const std::uint32_t rawSize = u32(file, entry + 16, "a section header");
      const std::uint32_t rawOffset = u32(file, entry + 20, "a section header");
      // The loader refuses a file that ends before its sections do.
      if (rawSize != 0 && !fits(file, rawOffset, rawSize))
        fail("section " + std::to_string(i + 1) +
             " ends beyond the end of the file (the file "
             "is truncated)");
      sections_.push_back({u32(file, entry + 12, "a section header"),
                           virtualSize != 0 ? std::min(virtualSize, rawSize) : rawSize, rawOffset});
    }
  }

  // The bytes from `rva` to the end of its section's data in the file.
  Bytes from(std::uint32_t rva, const char *what) const {
    for (const Section &section : sections_) {
      if (rva < section.virtualAddress || rva - section.virtualAddress >= section.mappedSize)
        continue;
      const Offset start = Offset{section.rawOffset} + (rva - section.virtualAddress);
      const Offset end = Offset{section.rawOffset} + section.mappedSize; // checked above
      return file_.subspan(start, end - start);
    }
    fail(std::string(what) + " points outside every section (RVA 0x" + hex(rva) + ")");
  }

  // `length` bytes at `rva`, all inside one section.
  Bytes at(std::uint32_t rva, Offset length, const char *what) const {
    const Bytes rest = from(rva, what);
    if (length > rest.size())
      fail(std::string(what) + " runs past the end of its section");
    return rest.first(length);
  }

private:
  static std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
  }

  Bytes file_;
  std::vector<Section> sections_;
};

std::string exportName(const SectionMap &sections, std::uint32_t rva, std::uint32_t index) {
  const Bytes rest = sections.from(rva, "an export name");
  const Bytes window = rest.first(std::min<std::size_t>(rest.size(), MaxExportNameLength + 1));
  const auto end = std::find(window.begin(), window.end(), std::uint8_t{0});
  if (end == window.end()) {
    if (window.size() == rest.size())
      fail("export name " + std::to_string(index) + " is not terminated within its section");
    fail("export name " + std::to_string(index) + " is longer than " +
         std::to_string(MaxExportNameLength) + " bytes");
  }
  return std::string(window.begin(), end);
}

std::vector<std::string> exportNames(const SectionMap &sections, std::uint32_t directoryRva) {
  const Bytes directory = sections.at(directoryRva, 40, "the export directory");
  const std::uint32_t count = u32(directory, 24, "NumberOfNames");
  const std::uint32_t tableRva = u32(directory, 32, "AddressOfNames");
  if (count > MaxExportNames)
    fail("its export table claims " + std::to_string(count) + " names (at most " +
         std::to_string(MaxExportNames) + " are read)");
  std::vector<std::string> names;
  if (count == 0)
    return names;
  const Bytes table = sections.at(tableRva, Offset{count} * 4, "the export name table");
  names.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i)
    names.push_back(exportName(sections, u32(table, Offset{i} * 4, "the export name table"), i));
  return names;
}

PeExportTable readImage(Bytes file) {
  if (u16(file, 0, "the DOS header") != 0x5A4D)
    fail("it does not start with \"MZ\"");
  const Offset peHeader = u32(file, 0x3C, "the DOS header");
  if (u32(file, peHeader, "the PE header") != 0x00004550)
    fail("there is no PE signature where the DOS header points");

  const Offset fileHeader = peHeader + 4;
  PeExportTable result;
  result.machineCode = u16(file, fileHeader, "the file header");
  result.machine = result.machineCode == 0x14C    ? PeMachine::I386
                   : result.machineCode == 0x8664 ? PeMachine::Amd64
                                                  : PeMachine::Other;
  const std::uint16_t sectionCount = u16(file, fileHeader + 2, "the file header");
  const std::uint16_t optionalSize = u16(file, fileHeader + 16, "the file header");
  result.isDll = (u16(file, fileHeader + 18, "the file header") & 0x2000) != 0;

  const Offset optional = fileHeader + 20;
  const std::uint16_t magic = u16(file, optional, "the optional header");
  Offset directories = 0;
  if (magic == 0x10B)
    directories = 96; // PE32
  else if (magic == 0x20B)
    directories = 112; // PE32+
  else
    fail("its optional header is neither PE32 nor PE32+");
  if (optionalSize < directories)
    fail("its optional header is too short");
  const std::uint32_t directoryCount = u32(file, optional + directories - 4, "the optional header");

  const SectionMap sections(file, optional + optionalSize, sectionCount);
  if (directoryCount == 0)
    return result;
  if (optionalSize < directories + 8)
    fail("its optional header is too short for its data directories");
  const std::uint32_t exportRva = u32(file, optional + directories, "the data directories");
  if (exportRva != 0)
    result.names = exportNames(sections, exportRva);
  return result;
}

} // namespace

PeReadResult ReadPeExports(std::span<const std::uint8_t> image) {
  PeReadResult result;
  if (image.size() > MaxPeFileSize) {
    result.error = "it is larger than " + std::to_string(MaxPeFileSize >> 20) + " MiB";
    return result;
  }
  try {
    result.exports = readImage(image);
    result.valid = true;
  } catch (const NotValidPe &error) {
    result.error = error.what();
  }
  return result;
}

std::string DescribeMachine(std::uint16_t machineCode) {
  switch (machineCode) {
  case 0x14C:
    return "32-bit";
  case 0x8664:
    return "64-bit";
  case 0xAA64:
    return "ARM64";
  case 0x1C4:
    return "32-bit ARM";
  default: {
    char text[32];
    std::snprintf(text, sizeof text, "machine 0x%04x", machineCode);
    return text;
  }
  }
}
