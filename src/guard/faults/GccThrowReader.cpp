// A GCC throw on 64-bit Windows, read as GCC's C++ run-time (libstdc++)
// lays it out. The exception's first parameter is the unwinder's header of
// the exception, which lies at the end of the run-time's own header; the
// thrown object follows it, and the run-time's header starts with the
// thrown type's type_info. A rethrown exception_ptr throws a dependent
// header instead, whose first word is the thrown object.
//
// A type_info's name is mangled ("St13runtime_error"). Its class, which
// says how it lists its bases, is told by the type_info's own type_info,
// found through its vtable as for any polymorphic object. std::runtime_error
// and std::logic_error, and whatever derives from them, keep the message
// what() returns as a string right after their vtable pointer: that is read
// rather than calling what(), which would run the library's code in the
// middle of the dispatch. The other std::exception classes' what() answers
// a text of the library's code, not of the object, and is left out.
#include "guard/faults/ForeignMemory.h"
#include "guard/faults/ThrownObject.h"

#include <windows.h>

#include <cstring>

#if !defined(__x86_64__)
#error "GCC throws through the system's dispatch on 64-bit Windows only"
#endif

namespace {

// "GNUCC++\0" and "GNUCC++\1": a throw, and a rethrown exception_ptr.
constexpr std::uint64_t GccCppClass = 0x474E5543432B2B00;
constexpr std::uint64_t GccCppDependentClass = 0x474E5543432B2B01;

// The run-time's header: the type_info, the destructor, two handlers, the
// next exception, two counts, three pointers of the catch, a value and the
// adjusted pointer (80 bytes), then the unwinder's header (64 bytes).
constexpr std::uintptr_t UnwindHeaderOffset = 80;
constexpr std::uintptr_t UnwindHeaderSize = 64;
constexpr std::uintptr_t HeaderSize = UnwindHeaderOffset + UnwindHeaderSize;

// A type_info: its vtable pointer, then its name.
constexpr std::uintptr_t NameOffset = 8;
// A class with one public base at offset 0: then the base's type_info.
constexpr std::uintptr_t SingleBaseOffset = 16;
// A class with other bases: flags, a count, then each base's type_info and
// its offset (above 8 bits of flags; bit 0: a virtual base, whose offset is
// then where the object's vtable keeps it).
struct BaseList {
  std::uint32_t flags;
  std::uint32_t count;
};
struct BaseEntry {
  std::uintptr_t type;
  std::intptr_t offsetFlags;
};
constexpr std::intptr_t VirtualBase = 1;
constexpr int BaseOffsetShift = 8;

constexpr std::uint32_t MaxBases = 32;
constexpr int MaxDepth = 32; // no class hierarchy is deeper; a deeper one is a cycle

constexpr char SingleBaseKind[] = "N10__cxxabiv120__si_class_type_infoE";
constexpr char BaseListKind[] = "N10__cxxabiv121__vmi_class_type_infoE";
constexpr const char *MessageBases[] = {"St13runtime_error", "St11logic_error"};

bool nameIs(std::uintptr_t address, const char *name) {
  char read[48];
  const std::size_t size = std::strlen(name) + 1;
  return size <= sizeof read && ReadForeignBytes(address, read, size) &&
         std::memcmp(read, name, size) == 0;
}

std::uintptr_t nameOf(std::uintptr_t type) {
  std::uintptr_t name;
  return ReadForeignWord(type + NameOffset, name) ? name : 0;
}

// The name of the type_info's own class.
std::uintptr_t kindOf(std::uintptr_t type) {
  std::uintptr_t vtable, kind;
  return ReadForeignWord(type, vtable) && ReadForeignWord(vtable - sizeof vtable, kind)
             ? nameOf(kind)
             : 0;
}

bool keepsMessage(std::uintptr_t type) {
  const std::uintptr_t name = nameOf(type);
  for (const char *base : MessageBases)
    if (nameIs(name, base))
      return true;
  return false;
}

// Where in the object at address the part of a message-keeping base lies:
// found walking up from type, the object's part of that type; 0 when none.
std::uintptr_t messageBase(std::uintptr_t type, std::uintptr_t address, int depth) {
  if (depth > MaxDepth)
    return 0;
  if (keepsMessage(type))
    return address;
  const std::uintptr_t kind = kindOf(type);
  if (nameIs(kind, SingleBaseKind)) {
    std::uintptr_t base;
    return ReadForeignWord(type + SingleBaseOffset, base) ? messageBase(base, address, depth + 1)
                                                          : 0;
  }
  BaseList list;
  if (!nameIs(kind, BaseListKind) || !ReadForeign(type + SingleBaseOffset, list) ||
      list.count > MaxBases)
    return 0;
  for (std::uint32_t i = 0; i < list.count; ++i) {
    BaseEntry entry;
    if (!ReadForeign(type + SingleBaseOffset + sizeof list + i * sizeof entry, entry))
      return 0;
    std::intptr_t offset = entry.offsetFlags >> BaseOffsetShift;
    if ((entry.offsetFlags & VirtualBase) != 0) {
      std::uintptr_t vtable;
      if (!ReadForeignWord(address, vtable) || !ReadForeign(vtable + offset, offset))
        return 0;
    }
    if (const std::uintptr_t found = messageBase(entry.type, address + offset, depth + 1))
      return found;
  }
  return 0;
}

} // namespace

bool ReadGccThrow(const std::uintptr_t *parameters, std::uint32_t count, ThrownObject &thrown) {
  if (count < 1)
    return false;
  const std::uintptr_t unwindHeader = parameters[0];
  std::uint64_t exceptionClass;
  std::uintptr_t object = unwindHeader + UnwindHeaderSize;
  if (!ReadForeign(unwindHeader, exceptionClass) ||
      (exceptionClass != GccCppClass && exceptionClass != GccCppDependentClass) ||
      (exceptionClass == GccCppDependentClass &&
       !ReadForeignWord(unwindHeader - UnwindHeaderOffset, object)))
    return false;
  std::uintptr_t type;
  if (!ReadForeignWord(object - HeaderSize, type) ||
      !CopyThrownType(nameOf(type), ThrownTypeForm::GccMangled, thrown))
    return false;
  std::uintptr_t message;
  if (const std::uintptr_t base = messageBase(type, object, 0);
      base != 0 && ReadForeignWord(base + sizeof(void *), message))
    CopyThrownMessage(message, ThrownTextForm::Ansi, CP_ACP, thrown);
  return true;
}
