#pragma once
// The hosts a rotor library may be called from, by what decides its
// floating-point answers: the control its entries find the processor in,
// which the host's own start-up sets before the library is loaded and
// leaves so for every call. The same library answers differently from
// them: a division by zero faults where the traps are armed and answers
// infinity where they are masked, and an x87 computation rounds otherwise
// at 53 than at 64 bits of precision. Data only, and portable: the
// reports name the hosts, the guard calls under them (SetCallsHost in
// FloatingPointState.h).
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

struct FloatingPointHost {
  std::string_view name;      // as --host takes it
  std::string_view standsFor; // the programs that call so
  std::uint16_t x87Control;   // as the processor reads it back
  std::uint32_t mxcsr;
  bool armsCallerControl; // TessarinTest's window: the traps armed from the program's own control
};

// The first is the default and the window's: the control it arms from the
// program's own (037F, 1F80) is this row's. Delphi's own start-up sets
// 1332, which computes alike (bit 12 has no effect on a 387 or later, and
// bit 6 reads back as the processor holds it).
inline constexpr FloatingPointHost FloatingPointHosts[] = {
    {"delphi", "Delphi and Free Pascal programs, and TessarinTest's window", 0x0372, 0x1900, true},
    {"msvc",
     "programs built with Microsoft's C/C++ compiler, .NET programs, Python (ctypes) and most "
     "C/C++ hosts",
     0x027F, 0x1F80, false},
    {"mingw", "programs built with MinGW-w64 (GCC or Clang)", 0x037F, 0x1F80, false},
};

// What the control words say: whether overflow, zero division and invalid
// operation trap (their MXCSR masks clear), and the x87's precision in bits
// of significand.
constexpr bool TrapsArmed(const FloatingPointHost &host) {
  return (host.mxcsr & 0x0680) == 0;
}
constexpr unsigned X87PrecisionBits(const FloatingPointHost &host) {
  switch ((host.x87Control >> 8) & 3) {
  case 0:
    return 24;
  case 2:
    return 53;
  default:
    return 64;
  }
}

inline constexpr const FloatingPointHost &DefaultFloatingPointHost = FloatingPointHosts[0];

// The host of that name, or nullptr.
constexpr const FloatingPointHost *FindFloatingPointHost(std::string_view name) {
  for (const FloatingPointHost &host : FloatingPointHosts)
    if (host.name == name)
      return &host;
  return nullptr;
}

// "delphi, msvc or mingw": the names in the table's order.
inline std::string FloatingPointHostNames(std::string_view last = " or ") {
  std::string names;
  const std::size_t count = std::size(FloatingPointHosts);
  for (std::size_t i = 0; i < count; ++i)
    names += std::string(i == 0           ? ""
                         : i + 1 == count ? last
                                          : ", ") +
             std::string(FloatingPointHosts[i].name);
  return names;
}
