#pragma once
// What an exception a language's run-time raised says of itself: the type or
// class of the object thrown and its message. It is copied out of the
// library's memory while the exception is being dispatched, since the object
// goes with the frames the unwind removes (Visual C++ throws from the stack)
// or with the run-time's clean-up after it (GCC), and copied as the run-time
// keeps it: naming it (ThrownNames.h) is done later, outside the dispatch.
// The readers, one for each run-time, allocate nothing and read through
// ForeignMemory.h: an object they cannot make sense of leaves this empty,
// and the fault is named by its code alone.
#include <cstddef>
#include <cstdint>

enum class ThrownTypeForm : std::uint8_t {
  None,          // nothing was read
  MsvcDecorated, // a Visual C++ type descriptor's name: ".?AVruntime_error@std@@"
  GccMangled,    // a GCC type_info's name: "St13runtime_error"
  PascalClass,   // a Delphi or Free Pascal class name: "EMyError"
};

enum class ThrownTextForm : std::uint8_t {
  None,  // the object has no message that can be read without running its code
  Ansi,  // bytes in codePage
  Utf16, // UTF-16 units
};

struct ThrownObject {
  // Enough for any type or class name seen in practice (Pascal's are at most
  // 255 bytes); a longer one is kept cut.
  static constexpr std::size_t TypeBytes = 255;
  // More than the program shows of a message (ThrownNames.h), so that a cut
  // is seen: 512 ANSI bytes, 256 UTF-16 units. Kept small: a guarded call's
  // frame holds one, and a frame past 4000 bytes costs every call a stack
  // probe.
  static constexpr std::size_t MessageBytes = 512;

  ThrownTypeForm typeForm = ThrownTypeForm::None;
  ThrownTextForm messageForm = ThrownTextForm::None;
  bool typeCut;
  bool messageCut; // the message goes on past what was copied
  std::uint16_t typeLength;
  std::uint16_t messageLength; // in units
  std::uint32_t codePage;      // for Ansi: CP_ACP (0) for the system's ANSI code page
  char type[TypeBytes];
  union {
    char narrow[MessageBytes];
    std::uint16_t wide[MessageBytes / 2];
  } message;
};

// The readers, each given the exception's parameters as the record carries
// them. Each returns false when the record is not its run-time's or the
// object cannot be read, and true when it read at least the type; thrown's
// forms say what it read.
bool ReadMsvcThrow(const std::uintptr_t *parameters, std::uint32_t count, ThrownObject &thrown);
bool ReadGccThrow(const std::uintptr_t *parameters, std::uint32_t count, ThrownObject &thrown);
bool ReadDelphiRaise(const std::uintptr_t *parameters, std::uint32_t count, ThrownObject &thrown);
bool ReadFreePascalRaise(const std::uintptr_t *parameters, std::uint32_t count,
                         ThrownObject &thrown);

// What the readers share. Each copies a text of the library's into thrown
// and returns false, copying nothing, when the text runs into memory that
// is not there before its end.
// A zero-terminated name.
bool CopyThrownType(std::uintptr_t address, ThrownTypeForm form, ThrownObject &thrown);
// A zero-terminated message (zero-terminated in UTF-16 units for Utf16).
bool CopyThrownMessage(std::uintptr_t address, ThrownTextForm form, std::uint32_t codePage,
                       ThrownObject &thrown);
// A message whose length in units its string says.
bool CopyCountedMessage(std::uintptr_t address, std::size_t units, ThrownTextForm form,
                        std::uint32_t codePage, ThrownObject &thrown);

// The reader of code's run-time, if it has one: false for every other code.
bool ReadThrownObject(std::uint32_t code, const std::uintptr_t *parameters, std::uint32_t count,
                      ThrownObject &thrown);
