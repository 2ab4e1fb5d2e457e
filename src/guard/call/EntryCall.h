#pragma once
// One call of a foreign entry, made so that whatever the entry does wrong is
// named and the caller goes on: the call runs guarded (GuardedCall.h) and
// through the convention thunk (ConventionThunk.h), and text buffers are
// passed as guarded copies (GuardedTextBuffer.h). After the call, in this
// order, a fault inside raises its error (an access violation beyond a text
// buffer as EContractBreach), a broken calling convention raises
// EContractBreach (the stack pointer, the preserved registers, then the
// direction flag, the x87 register stack and the control words), and so does
// a write before or past a text buffer.
#include "guard/buffers/GuardedTextBuffer.h"
#include "guard/call/ConventionThunk.h"
#include "guard/faults/GuardErrors.h"
#include "guard/floating/FloatingPointState.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// 32-bit x86 returns doubles on the x87 stack in full 80-bit precision; all
// of it is read, so that a value a double cannot hold is caught when stored.
#if defined(__i386__)
using EntryDouble = long double;
#else
using EntryDouble = double;
#endif

class EntryCall {
public:
  // entryName and moduleName name the entry in messages: its exported name,
  // "rotor.dll". Both must outlive the call, and so must armed: the scope the
  // entry's library was loaded in, if the call runs in it too.
  EntryCall(const void *entry, std::wstring_view entryName, std::wstring_view moduleName,
            const ArmedForCalls *armed = nullptr);

  // The arguments, first to last.
  EntryCall &Pointer(const void *argument);
  EntryCall &Int32(std::int32_t argument);
  EntryCall &Double(double argument);
  EntryCall &Buffer(GuardedTextBuffer &buffer);

  std::int32_t CallInt32();
  EntryDouble CallDouble();

private:
  void Invoke(bool floatResult);
  std::wstring Who() const; // "\"Multiply\" in rotor.dll"
  EContractBreach PastEnd(const GuardedTextBuffer &buffer, bool wrote) const;
  EContractBreach BeforeStart(const GuardedTextBuffer &buffer, bool wrote) const;
  void RaiseBufferFault(const EAccessViolation &fault) const;
  void CheckConvention() const;
  void CheckProcessorState(const ConventionFindings &findings) const;
  void CheckBuffers() const;
  void AddWord(std::uint64_t word);

  ThunkRecord record_;
  std::wstring_view entryName_;
  std::wstring_view moduleName_;
  const ArmedForCalls *armed_;
  std::array<std::uint32_t, 4> words_{}; // 32-bit x86: the stack words
  std::size_t argumentCount_ = 0;        // stack words, or x64 register slots
  std::array<GuardedTextBuffer *, 2> buffers_{};
  std::size_t bufferCount_ = 0;
};
