// A Delphi raise (Delphi 2009 and later, whose strings are UTF-16). The
// exception's parameters: the raise statement's address, then the object.
// A Delphi class's header lies before the address its objects point to
// (vmtSelfPtr ... vmtParent, then the header's virtual methods), and starts
// with a pointer to that address, which tells a class from any other
// memory. The 64-bit compilers from Delphi 10 on keep three more virtual
// methods in the header than Delphi XE2 did, which moves the whole header
// three words out; both are tried, class by class. The class name is a ShortString
// (UTF-8), the Message a UnicodeString: a pointer to its UTF-16 text, with
// its code page, unit size, reference count and length just before it.
#include "guard/faults/ForeignMemory.h"
#include "guard/faults/PascalObject.h"
#include "guard/faults/ThrownObject.h"

namespace {

constexpr std::intptr_t Word = sizeof(void *);

// vmtSelfPtr, the header's first slot; the class name lies 8 slots after it,
// the parent's reference 10.
#if defined(__x86_64__)
constexpr std::intptr_t SelfSlots[] = {-200, -176};
#else
constexpr std::intptr_t SelfSlots[] = {-88};
#endif

// Tried for each class on its own: a program's own classes and the
// run-time's may come from different compilers.
bool readHeader(std::uintptr_t vmt, PascalClassHeader &header) {
  for (const std::intptr_t selfSlot : SelfSlots) {
    std::uintptr_t self;
    if (vmt != 0 && ReadForeignWord(vmt + selfSlot, self) && self == vmt)
      return ReadForeignWord(vmt + selfSlot + 8 * Word, header.name) &&
             ReadForeignWord(vmt + selfSlot + 10 * Word, header.parentReference);
  }
  return false;
}

// A UnicodeString's header, just before its text, on 32- and 64-bit alike.
struct StringHeader {
  std::uint16_t codePage;
  std::uint16_t unitSize;
  std::int32_t references;
  std::int32_t length; // in units
};

constexpr std::uint32_t Utf16CodePage = 1200;

bool copyMessage(std::uintptr_t string, ThrownObject &thrown) {
  StringHeader header;
  if (!ReadForeign(string - sizeof header, header) || header.length < 0)
    return false;
  const auto units = static_cast<std::size_t>(header.length);
  if (header.unitSize == 2)
    return CopyCountedMessage(string, units, ThrownTextForm::Utf16, Utf16CodePage, thrown);
  if (header.unitSize == 1) // an AnsiString given as the message
    return CopyCountedMessage(string, units, ThrownTextForm::Ansi, header.codePage, thrown);
  return false;
}

constexpr PascalClassLayout delphi{&readHeader, &copyMessage};

} // namespace

bool ReadDelphiRaise(const std::uintptr_t *parameters, std::uint32_t count, ThrownObject &thrown) {
  return count >= 2 && ReadPascalObject(parameters[1], delphi, thrown);
}
