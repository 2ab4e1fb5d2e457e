// libFuzzer target: the export and import table readers and the entry matching on
// arbitrary bytes. The sanitizers catch any read outside the input; the
// checks below catch results that break the reader's own promises.
#include "EntryCheck.h"
#include "PeExports.h"
#include "PeImports.h"

#include <cstdlib>

namespace {

void checkImports(const std::uint8_t *data, std::size_t size) {
  const PeImportsResult result = ReadPeImports({data, size});
  if (result.valid != result.error.empty())
    std::abort();
  if (result.table.imports.size() > MaxImportedDlls)
    std::abort();
  for (const PeImport &import : result.table.imports)
    if (import.dll.size() > MaxImportNameLength || import.functions.size() > MaxImportedFunctions)
      std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  checkImports(data, size);
  const PeReadResult result = ReadPeExports({data, size});
  if (!result.valid) {
    if (result.error.empty())
      std::abort();
    return 0;
  }
  if (result.exports.names.size() > MaxExportNames)
    std::abort();
  for (const std::string &name : result.exports.names)
    if (name.size() > MaxExportNameLength || name.find('\0') != std::string::npos)
      std::abort();
  for (const RotorEntry &entry : RotorEntries) {
    const EntryVerdict verdict = CheckEntry(entry, result.exports.names);
    if ((verdict.status == ExportStatus::Exact) != verdict.fix.empty())
      std::abort();
  }
  return 0;
}
