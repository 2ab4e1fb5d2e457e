#pragma once
// Why a library would not load: its import tables are read, and those of
// every DLL it needs, recursively, each found as the loader will find it.
// Reports each DLL not found (with the chain that needs it), each function
// imported but not exported by the DLL found, and each DLL found only in
// another architecture; delay-loaded DLLs are checked the same way and
// reported as such. Portable: the caller gives the folders to search.
#include "Report.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct DllFolder {
  std::filesystem::path folder;
  std::string description; // "beside rotor.dll", "the system folder", "a folder on PATH"
  bool system = false;     // the system's own DLLs: present, their imports not followed
};

struct DllSearch {
  std::vector<DllFolder> folders; // in the loader's order
  // Names the system provides without a file in those folders (API sets,
  // known DLLs); none when empty.
  std::function<bool(const std::string &dll)> providedBySystem;
};

// `library` holds the bytes of the file named `libraryName`.
DependencyCheck CheckDependencies(std::span<const std::uint8_t> library,
                                  const std::string &libraryName, const DllSearch &search);
