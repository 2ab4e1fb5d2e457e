// A Visual C++ throw, read as the Visual C++ run-time lays it out. The
// exception's parameters: the magic number of the throw's version, the
// thrown object, its throw information and, on x64, the base of the image
// that holds that information, whose addresses there are relative to it (on
// 32-bit x86 they are plain addresses). The throw information lists the
// types a catch may take the object as, the thrown type first, then its
// bases; each names its type descriptor (whose name is decorated:
// ".?AVruntime_error@std@@") and where that base lies in the object.
//
// A type deriving from std::exception has the message what() returns in
// the data of its std::exception part, as the Visual C++ library lays it
// out: after the vftable, the message pointer, then whether to free it. That
// is read rather than calling what(), which would run the library's code in
// the middle of the dispatch; the library's own std::exception classes keep
// their message there and do not override what(). A class of the author's
// that overrides it shows the message its base was built with.
#include "guard/faults/ForeignMemory.h"
#include "guard/faults/ThrownObject.h"

#include <windows.h>

#include <cstring>

namespace {

constexpr std::uintptr_t ThrowMagics[] = {0x19930520, 0x19930521, 0x19930522};

// The throw information's fields: on x64 offsets from the image base, on
// 32-bit x86 addresses; 32 bits wide on both.
struct ThrowInfo {
  std::uint32_t attributes;
  std::uint32_t unwind;
  std::uint32_t forwardCompatibility;
  std::uint32_t catchableTypes;
};

struct CatchableType {
  std::uint32_t properties;
  std::uint32_t typeDescriptor;
  std::int32_t memberOffset;  // where the base lies in the object...
  std::int32_t vbtableOffset; // ...or, when not negative, where its virtual base table lies
  std::int32_t vbaseSlot;     // and which of that table's entries locates it
  std::int32_t size;
  std::uint32_t copyFunction;
};

// A type descriptor: its vftable and a word the run-time keeps, then the name.
constexpr std::uintptr_t TypeNameOffset = 2 * sizeof(void *);

// No throw lists more bases than this; a longer list is damaged.
constexpr std::uint32_t MaxCatchableTypes = 64;

constexpr char ExceptionTypeName[] = ".?AVexception@std@@";

// What what() answers for a std::exception without a message.
constexpr char NoMessage[] = "Unknown exception";

struct Throw {
  std::uintptr_t object;
  std::uintptr_t imageBase; // 0 on 32-bit x86
  std::uint32_t typeCount;
  std::uint32_t types[MaxCatchableTypes];

  std::uintptr_t At(std::uint32_t field) const { return field == 0 ? 0 : imageBase + field; }
};

bool readThrow(const std::uintptr_t *parameters, std::uint32_t count, Throw &thrown) {
#if defined(__x86_64__)
  if (count < 4)
    return false;
  thrown.imageBase = parameters[3];
#else
  if (count < 3)
    return false;
  thrown.imageBase = 0;
#endif
  bool known = false;
  for (std::uintptr_t magic : ThrowMagics)
    known = known || parameters[0] == magic;
  ThrowInfo info;
  if (!known || !ReadForeign(parameters[2], info))
    return false;
  thrown.object = parameters[1];
  const std::uintptr_t array = thrown.At(info.catchableTypes);
  std::int32_t typeCount;
  if (!ReadForeign(array, typeCount) || typeCount <= 0 ||
      static_cast<std::uint32_t>(typeCount) > MaxCatchableTypes)
    return false;
  thrown.typeCount = static_cast<std::uint32_t>(typeCount);
  return ReadForeignBytes(array + sizeof typeCount, thrown.types,
                          thrown.typeCount * sizeof thrown.types[0]);
}

bool readCatchable(const Throw &thrown, std::uint32_t index, CatchableType &type) {
  return ReadForeign(thrown.At(thrown.types[index]), type) && type.typeDescriptor != 0;
}

std::uintptr_t typeNameAt(const Throw &thrown, const CatchableType &type) {
  return thrown.At(type.typeDescriptor) + TypeNameOffset;
}

bool isStdException(const Throw &thrown, const CatchableType &type) {
  char name[sizeof ExceptionTypeName];
  return ReadForeign(typeNameAt(thrown, type), name) &&
         std::memcmp(name, ExceptionTypeName, sizeof name) == 0;
}

// Where the base the catchable type describes lies in the object, as a
// catch of that base finds it; 0 when it cannot be read.
std::uintptr_t baseAddress(const Throw &thrown, const CatchableType &type) {
  std::uintptr_t at = thrown.object;
  if (type.vbtableOffset >= 0) {
    std::uintptr_t vbtable;
    std::int32_t vbaseOffset;
    if (!ReadForeignWord(thrown.object + type.vbtableOffset, vbtable) ||
        !ReadForeign(vbtable + type.vbaseSlot, vbaseOffset))
      return 0;
    at += type.vbtableOffset + vbaseOffset;
  }
  return at + type.memberOffset;
}

// The message of the object's std::exception part, if it has one.
void copyMessage(const Throw &thrown, ThrownObject &out) {
  for (std::uint32_t i = 0; i < thrown.typeCount; ++i) {
    CatchableType type;
    if (!readCatchable(thrown, i, type) || !isStdException(thrown, type))
      continue;
    std::uintptr_t message;
    const std::uintptr_t base = baseAddress(thrown, type);
    if (base == 0 || !ReadForeignWord(base + sizeof(void *), message))
      return;
    CopyThrownMessage(message != 0 ? message : reinterpret_cast<std::uintptr_t>(NoMessage),
                      ThrownTextForm::Ansi, CP_ACP, out);
    return;
  }
}

} // namespace

bool ReadMsvcThrow(const std::uintptr_t *parameters, std::uint32_t count, ThrownObject &out) {
  Throw thrown;
  CatchableType first;
  if (!readThrow(parameters, count, thrown) || !readCatchable(thrown, 0, first) ||
      !CopyThrownType(typeNameAt(thrown, first), ThrownTypeForm::MsvcDecorated, out))
    return false;
  copyMessage(thrown, out);
  return true;
}
