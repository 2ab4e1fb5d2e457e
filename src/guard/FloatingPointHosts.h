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
  bool trapsArmed;        // overflow, zero division and invalid operation trap
  unsigned x87Bits;       // the x87's precision: bits of significand
  bool armsCallerControl; // TessarinTest's window: the traps armed from the program's own control
};

// The first is the default and the window's: the control it arms from the
// program's own (037F, 1F80) is this row's. Delphi's own start-up sets
// 1332, which computes alike (bit 12 has no effect on a 387 or later, and
// bit 6 reads back as the processor holds it).
inline constexpr FloatingPointHost FloatingPointHosts[] = {
    {"delphi",
     "Delphi and Free Pascal programs, and TessarinTest's window: overflow, zero division and "
     "invalid operation trap; the x87 at 64-bit precision",
     0x0372, 0x1900, true, 64, true},
    {"msvc",
     "programs built with Microsoft's C/C++ compiler, .NET programs, Python (ctypes) and most "
     "C/C++ hosts: every trap masked; the x87 at 53-bit precision",
     0x027F, 0x1F80, false, 53, false},
    {"mingw",
     "programs built with MinGW-w64 (GCC or Clang): every trap masked; the x87 at 64-bit "
     "precision",
     0x037F, 0x1F80, false, 64, false},
};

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
