#include "guard/faults/ForeignMemory.h"

#include <windows.h>

namespace {

// A page is readable as a whole or not at all, so a text is read a page at a
// time: one read across the end of its last page would fail as a whole.
constexpr std::uintptr_t PageBytes = 4096;

std::size_t bytesToPageEnd(std::uintptr_t address) {
  return static_cast<std::size_t>(PageBytes - (address & (PageBytes - 1)));
}

constexpr DWORD ReadableProtections = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY |
                                      PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE |
                                      PAGE_EXECUTE_WRITECOPY;

// Whether the library itself could read every byte: committed pages, none
// without access or a guard page. The system's read alone does not tell:
// Wine's reads another process's memory the way a debugger does, past any
// protection.
bool readable(std::uintptr_t address, std::size_t size) {
  for (const std::uintptr_t end = address + size; address < end;) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(reinterpret_cast<const void *>(address), &region, sizeof region) == 0 ||
        region.State != MEM_COMMIT || (region.Protect & ReadableProtections) == 0 ||
        (region.Protect & PAGE_GUARD) != 0)
      return false;
    address = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
  }
  return true;
}

} // namespace

bool ReadForeignBytes(std::uintptr_t address, void *into, std::size_t size) {
  if (address == 0 || address + size < address || !readable(address, size))
    return false;
  // Read through the system all the same: the pages may go meanwhile.
  SIZE_T read = 0;
  return ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void *>(address), into, size,
                           &read) &&
         read == size;
}

ForeignText ReadForeignUnits(std::uintptr_t address, void *into, std::size_t capacity,
                             std::size_t unitSize) {
  ForeignText text;
  auto *out = static_cast<unsigned char *>(into);
  while (text.units < capacity) {
    const std::uintptr_t at = address + text.units * unitSize;
    std::size_t units = bytesToPageEnd(at) / unitSize;
    if (units == 0) // a unit that straddles two pages
      units = 1;
    if (units > capacity - text.units)
      units = capacity - text.units;
    unsigned char *chunk = out + text.units * unitSize;
    if (!ReadForeignBytes(at, chunk, units * unitSize))
      return text;
    for (std::size_t i = 0; i < units; ++i, ++text.units) {
      const unsigned char *unit = chunk + i * unitSize;
      if (unit[0] == 0 && (unitSize == 1 || unit[1] == 0)) {
        text.terminated = true;
        return text;
      }
    }
  }
  return text;
}
