#pragma once
// Reads what a Windows library's file says about itself without loading it:
// the machine it was built for and the names in its export table. Portable:
// it works on the file's bytes only, checks every offset and count against
// them and never reads outside them, so a truncated or hostile file is
// reported as invalid instead of being trusted.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class PeMachine { I386, Amd64, Other };

struct PeExportTable {
  std::uint16_t machineCode = 0; // IMAGE_FILE_HEADER.Machine
  PeMachine machine = PeMachine::Other;
  bool isDll = false;             // IMAGE_FILE_DLL is set
  std::vector<std::string> names; // in the order of the name table
};

struct PeReadResult {
  bool valid = false;
  std::string error; // why the bytes are not a valid PE (when !valid)
  PeExportTable exports;
};

// Limits beyond which a file is not taken for a rotor library.
inline constexpr std::size_t MaxPeFileSize = 256u * 1024 * 1024;
inline constexpr std::uint16_t MaxPeSections = 96; // the loader's own limit
inline constexpr std::uint32_t MaxExportNames = 65536;
inline constexpr std::size_t MaxExportNameLength = 4096;

PeReadResult ReadPeExports(std::span<const std::uint8_t> image);

// "32-bit" (x86), "64-bit" (x64), "ARM64", "machine 0x0200".
std::string DescribeMachine(std::uint16_t machineCode);
