/*
 * Loads the fixture library and throws when that fails, reads the image size from the mapped PE
 * headers to tell the library's addresses from others, and writes addresses in the messages'
 * format.
 */
#include "GuardTestSupport.h"

#include "RotorFixture.h"

#include <iomanip>
#include <sstream>

GuardFaults::GuardFaults()
    : module_(LoadLibraryW((FixtureDirectory(L"guard_faults") + L"\\rotor.dll").c_str())) {
  if (module_ == nullptr)
    throw std::runtime_error("the guard_faults fixture does not load");
}

bool GuardFaults::holds(const void *address) const {
  const auto base = reinterpret_cast<const unsigned char *>(module_);
  const auto dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  const auto nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const auto at = static_cast<const unsigned char *>(address);
  // The range is half-open: the byte just past the image is already outside.
  return at >= base && at < base + nt->OptionalHeader.SizeOfImage;
}

void ExpectNormalCallWorks(const GuardFaults &library) {
  const auto times = library.entry<BinaryFunc>("Times");
  double product = 0;
  Guarded([&] { product = times(2.0, 3.0); });
  EXPECT_EQ(product, 6.0);
}

std::wstring AddressText(const void *address) {
  std::wostringstream text;
  // Two digits per byte: null gives sixteen zeros on x64.
  text << std::hex << std::uppercase << std::setfill(L'0') << std::setw(2 * sizeof(void *))
       << reinterpret_cast<std::uintptr_t>(address);
  return text.str();
}
