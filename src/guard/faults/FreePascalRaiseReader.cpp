// A Free Pascal raise (3.x, as its RTL's fpc_RaiseException raises it). The
// exception's parameters: the raise statement's address, then the object;
// the rest are its back trace. A Free Pascal class's header lies at the
// address its objects point to: the instance size and its negation (which
// tell a class from any other memory), a pointer to where the parent's
// header is kept, a pointer to the class name (a ShortString). SysUtils is
// built with long strings, so an Exception's Message is an AnsiString: a
// pointer to its text, with its code page, unit size, reference count and
// length just before it.
#include "guard/faults/ForeignMemory.h"
#include "guard/faults/PascalObject.h"
#include "guard/faults/ThrownObject.h"

namespace {

// The header's first four words.
struct ClassHeader {
  std::intptr_t instanceSize;
  std::intptr_t negatedSize;
  std::uintptr_t parentReference;
  std::uintptr_t name;
};

bool readHeader(std::uintptr_t vmt, PascalClassHeader &header) {
  ClassHeader words;
  if (vmt == 0 || !ReadForeign(vmt, words) || words.instanceSize <= 0 ||
      words.negatedSize != -words.instanceSize)
    return false;
  header = {words.name, words.parentReference};
  return true;
}

struct StringHeader {
  std::uint16_t codePage;
  std::uint16_t unitSize;
#if defined(__x86_64__)
  std::uint32_t alignment;
#endif
  std::intptr_t references;
  std::intptr_t length;
};

// The code page a string says when it follows the program's: CP_ACP.
constexpr std::uint16_t NoCodePage = 0xFFFF;

bool copyMessage(std::uintptr_t string, ThrownObject &thrown) {
  StringHeader header;
  if (!ReadForeign(string - sizeof header, header) || header.length < 0 || header.unitSize != 1)
    return false;
  return CopyCountedMessage(string, static_cast<std::size_t>(header.length), ThrownTextForm::Ansi,
                            header.codePage == NoCodePage ? 0 : header.codePage, thrown);
}

constexpr PascalClassLayout freePascal{&readHeader, &copyMessage};

} // namespace

bool ReadFreePascalRaise(const std::uintptr_t *parameters, std::uint32_t count,
                         ThrownObject &thrown) {
  return count >= 2 && ReadPascalObject(parameters[1], freePascal, thrown);
}
