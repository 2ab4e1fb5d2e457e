#include "guard/faults/PascalObject.h"

#include "guard/faults/ForeignMemory.h"

#include <cstring>

namespace {

// No class hierarchy is deeper; a longer chain of parents is a cycle.
constexpr int MaxClassDepth = 64;

// The class that carries Message, in both run-times' SysUtils.
constexpr char ExceptionClass[] = "Exception";

// A ShortString: its length byte, then that many bytes.
struct ShortString {
  std::uint8_t length;
  char text[255];
};

bool readClassName(const PascalClassHeader &header, ShortString &name) {
  return ReadForeign(header.name, name.length) && name.length != 0 &&
         ReadForeignBytes(header.name + 1, name.text, name.length);
}

bool named(const ShortString &name, const char *wanted) {
  return name.length == std::strlen(wanted) && std::memcmp(name.text, wanted, name.length) == 0;
}

// The parent's vmt, 0 for the root class; false when it cannot be read.
bool readParent(const PascalClassHeader &header, std::uintptr_t &parent) {
  parent = 0;
  return header.parentReference == 0 || ReadForeignWord(header.parentReference, parent);
}

// Whether the class or one of its parents is Exception.
bool derivesFromException(std::uintptr_t vmt, const PascalClassLayout &layout) {
  for (int depth = 0; depth < MaxClassDepth && vmt != 0; ++depth) {
    PascalClassHeader header;
    ShortString name;
    if (!layout.readHeader(vmt, header) || !readClassName(header, name))
      return false;
    if (named(name, ExceptionClass))
      return true;
    if (!readParent(header, vmt))
      return false;
  }
  return false;
}

} // namespace

bool ReadPascalObject(std::uintptr_t object, const PascalClassLayout &layout,
                      ThrownObject &thrown) {
  std::uintptr_t vmt;
  PascalClassHeader header;
  ShortString name;
  if (!ReadForeignWord(object, vmt) || !layout.readHeader(vmt, header) ||
      !readClassName(header, name))
    return false;
  std::memcpy(thrown.type, name.text, name.length);
  thrown.typeForm = ThrownTypeForm::PascalClass;
  thrown.typeLength = name.length;
  thrown.typeCut = false;
  std::uintptr_t message;
  if (derivesFromException(vmt, layout) && ReadForeignWord(object + sizeof(void *), message)) {
    if (message == 0) { // the empty string
      static const char empty[] = "";
      CopyThrownMessage(reinterpret_cast<std::uintptr_t>(empty), ThrownTextForm::Ansi, 0, thrown);
    } else {
      layout.copyMessage(message, thrown);
    }
  }
  return true;
}
