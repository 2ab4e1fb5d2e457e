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
  return at >= base && at < base + nt->OptionalHeader.SizeOfImage;
}

std::uint32_t ReadMxcsr() {
  std::uint32_t value;
  asm volatile("stmxcsr %0" : "=m"(value));
  return value;
}

void WriteMxcsr(std::uint32_t value) {
  asm volatile("ldmxcsr %0" : : "m"(value) : "memory");
}

std::uint16_t ReadX87Control() {
  std::uint16_t value;
  asm volatile("fnstcw %0" : "=m"(value));
  return value;
}

void WriteX87Control(std::uint16_t value) {
  asm volatile("fldcw %0" : : "m"(value) : "memory");
}

std::wstring AddressText(const void *address) {
  std::wostringstream text;
  text << std::hex << std::uppercase << std::setfill(L'0') << std::setw(2 * sizeof(void *))
       << reinterpret_cast<std::uintptr_t>(address);
  return text.str();
}
