#include "pe/PeImports.h"

#include "pe/PeFile.h"

#include <algorithm>
#include <cstdio>

namespace {

using pe::Bytes;
using pe::Fail;
using pe::Offset;
using pe::SectionMap;
using pe::U32;

struct Layout {
  const pe::Headers &headers;
  // Old delay-load descriptors hold addresses rather than RVAs.
  bool addresses = false;

  std::uint32_t rva(std::uint64_t value) const {
    return static_cast<std::uint32_t>(addresses ? value - headers.imageBase : value);
  }
};

// One entry of an import name table: an ordinal, or the RVA of a hint and a name.
std::string importedFunction(const Layout &layout, std::uint64_t thunk, const std::string &dll) {
  const std::uint64_t ordinalFlag = layout.headers.pe32plus ? 1ull << 63 : 1ull << 31;
  if (thunk & ordinalFlag)
    return "#" + std::to_string(thunk & 0xFFFF);
  const std::uint32_t rva =
      layout.addresses ? layout.rva(thunk) : static_cast<std::uint32_t>(thunk & 0x7FFFFFFF);
  return layout.headers.sections.Text(rva + 2, MaxImportNameLength,
                                      "a function name imported from " + dll);
}

std::vector<std::string> importedFunctions(const Layout &layout, std::uint32_t tableRva,
                                           const std::string &dll) {
  const unsigned width = layout.headers.pe32plus ? 8 : 4;
  const Bytes table = layout.headers.sections.From(tableRva, "an import name table");
  std::vector<std::string> functions;
  for (Offset at = 0;; at += width) {
    const std::uint64_t thunk = layout.headers.pe32plus ? pe::U64(table, at, "an import name table")
                                                        : U32(table, at, "an import name table");
    if (thunk == 0)
      return functions;
    if (functions.size() == MaxImportedFunctions)
      Fail("it imports more than " + std::to_string(MaxImportedFunctions) + " functions from " +
           dll);
    functions.push_back(importedFunction(layout, thunk, dll));
  }
}

struct DescriptorFormat {
  unsigned size;
  unsigned nameField;
  unsigned firstTableField;  // the import name table
  unsigned secondTableField; // the address table, read when the first is 0
  const char *what;
  const char *table; // as the error names it
};

// Both tables are read as the code that walks them does, up to the empty
// descriptor, whatever the directory's size says: the loader walks the
// import descriptors so, and the system's delay-load helpers the delay-load
// ones (to load all of a DLL's imports at once, they go from the table's
// start to its empty descriptor).
constexpr DescriptorFormat ImportDescriptor{
    20, 12, 0, 16, "the import directory", "its import table"};
constexpr DescriptorFormat DelayDescriptor{
    32, 4, 16, 12, "the delay-load import directory", "its delay-load import table"};

std::string hex(pe::Offset value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// One descriptor: the DLL's name and what is imported from it.
PeImport readDescriptor(const pe::Headers &headers, Bytes descriptor,
                        const DescriptorFormat &format, bool delayed, std::size_t number) {
  const std::uint32_t attributes = U32(descriptor, 0, format.what);
  const Layout layout{headers, delayed && (attributes & 1) == 0};
  PeImport import;
  import.dll = headers.sections.Text(layout.rva(U32(descriptor, format.nameField, format.what)),
                                     MaxImportNameLength,
                                     "the name of imported DLL " + std::to_string(number));
  import.delayLoaded = delayed;
  std::uint32_t names = U32(descriptor, format.firstTableField, format.what);
  if (names == 0)
    names = U32(descriptor, format.secondTableField, format.what);
  if (names != 0)
    import.functions = importedFunctions(layout, layout.rva(names), import.dll);
  return import;
}

void readDescriptors(const pe::Headers &headers, pe::DataDirectory directory,
                     const DescriptorFormat &format, bool delayed, std::vector<PeImport> &imports) {
  if (directory.rva == 0)
    return;
  Bytes descriptors;
  try {
    descriptors = headers.sections.From(directory.rva, format.what);
  } catch (const pe::NotValidPe &error) {
    Fail(std::string(format.table) + " is damaged: " + error.what());
  }
  const Offset start = headers.sections.FileOffset(directory.rva, format.what);
  for (Offset i = 0;; ++i) {
    const Offset at = i * format.size;
    const std::string where = std::string(format.table) + " is damaged at file offset " +
                              hex(start + at) + " (descriptor " + std::to_string(i + 1) + "): ";
    if (format.size > descriptors.size() - std::min<Offset>(at, descriptors.size()))
      Fail(where + "it has no empty descriptor to end it before the end of its section");
    const Bytes descriptor = descriptors.subspan(at, format.size);
    if (U32(descriptor, format.nameField, format.what) == 0)
      return;
    if (imports.size() == MaxImportedDlls)
      Fail(where + "it imports from more than " + std::to_string(MaxImportedDlls) + " DLLs");
    try {
      imports.push_back(readDescriptor(headers, descriptor, format, delayed, imports.size() + 1));
    } catch (const pe::NotValidPe &error) {
      Fail(where + error.what());
    }
  }
}

} // namespace

std::vector<PeImport> ReadImportTables(const pe::Headers &headers) {
  std::vector<PeImport> imports;
  readDescriptors(headers, headers.Directory(pe::ImportDirectory), ImportDescriptor, false,
                  imports);
  readDescriptors(headers, headers.Directory(pe::DelayImportDirectory), DelayDescriptor, true,
                  imports);
  return imports;
}

bool IsOrdinalImport(const std::string &function) {
  return !function.empty() && function.front() == '#';
}
