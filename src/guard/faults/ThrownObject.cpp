/*
 * Picks the run-time's reader by exception code and gives the readers their shared copying steps.
 * Each step reads the library's memory into thrown's fixed buffers and sets the form only once the
 * read has succeeded, so a failed copy leaves the form as it was.
 */
#include "guard/faults/ThrownObject.h"

#include "guard/faults/ExceptionCodes.h"
#include "guard/faults/ForeignMemory.h"

namespace {

void setMessage(ThrownObject &thrown, ThrownTextForm form, std::uint32_t codePage,
                std::size_t units, bool cut) {
  thrown.messageForm = form;
  thrown.codePage = codePage;
  thrown.messageLength = static_cast<std::uint16_t>(units);
  thrown.messageCut = cut;
}

} // namespace

bool ReadThrownObject(std::uint32_t code, const std::uintptr_t *parameters, std::uint32_t count,
                      ThrownObject &thrown) {
  // The forms start without a value to trust, so a reader that gives up early leaves None.
  thrown.typeForm = ThrownTypeForm::None;
  thrown.messageForm = ThrownTextForm::None;
  switch (code) {
  case ExceptionCode::MsvcCpp:
    return ReadMsvcThrow(parameters, count, thrown);
#if defined(__x86_64__)
  // 32-bit GCC does not throw through the system's dispatch.
  case ExceptionCode::GccCpp:
    return ReadGccThrow(parameters, count, thrown);
#endif
  case ExceptionCode::Delphi:
    return ReadDelphiRaise(parameters, count, thrown);
  case ExceptionCode::FreePascal:
    return ReadFreePascalRaise(parameters, count, thrown);
  default:
    return false;
  }
}

bool CopyThrownType(std::uintptr_t address, ThrownTypeForm form, ThrownObject &thrown) {
  const ForeignText text = ReadForeignUnits(address, thrown.type, ThrownObject::TypeBytes, 1);
  // An empty name counts as unreadable. Without a terminator, 255 units mean a longer name, kept
  // as cut; 40 units mean that readable memory ended there.
  if (text.units == 0 || (!text.terminated && text.units < ThrownObject::TypeBytes))
    return false;
  thrown.typeForm = form;
  thrown.typeLength = static_cast<std::uint16_t>(text.units);
  thrown.typeCut = !text.terminated;
  return true;
}

bool CopyThrownMessage(std::uintptr_t address, ThrownTextForm form, std::uint32_t codePage,
                       ThrownObject &thrown) {
  const std::size_t unitSize = form == ThrownTextForm::Utf16 ? 2 : 1;
  const std::size_t capacity = ThrownObject::MessageBytes / unitSize;
  const ForeignText text = ReadForeignUnits(address, &thrown.message, capacity, unitSize);
  // Unlike a type name, an empty message that is terminated is accepted.
  if (!text.terminated && text.units < capacity)
    return false; // it runs into memory that is not there
  setMessage(thrown, form, codePage, text.units, !text.terminated);
  return true;
}

bool CopyCountedMessage(std::uintptr_t address, std::size_t units, ThrownTextForm form,
                        std::uint32_t codePage, ThrownObject &thrown) {
  const std::size_t unitSize = form == ThrownTextForm::Utf16 ? 2 : 1;
  const std::size_t capacity = ThrownObject::MessageBytes / unitSize;
  // For 300 UTF-16 units the capacity is 256, so 512 bytes are copied and the message is marked
  // cut. A count of zero reads nothing, so address is not used then.
  const std::size_t copied = units < capacity ? units : capacity;
  if (copied != 0 && !ReadForeignBytes(address, &thrown.message, copied * unitSize))
    return false;
  setMessage(thrown, form, codePage, copied, copied < units);
  return true;
}
