/*
 * Runs one foreign entry and turns what it does wrong into an error that names the entry, the
 * breach and the remedy. Arguments are gathered first as raw words, in the order they are added.
 * CallInt32 or CallDouble then goes through Invoke, which completes the thunk's record, makes the
 * guarded call and checks the record and the buffers. The result is read from the record only once
 * those checks have passed. Nothing resets the gathered arguments, so a second call on the same
 * object passes them again.
 */
#include "guard/call/EntryCall.h"

#include "conversions/IntToStr.h"
#include "guard/call/EntryCallWatch.h"
#include "guard/call/GuardedCall.h"
#include "guard/faults/ForeignThreads.h"
#include "guard/faults/GuardErrors.h"
#include "guard/floating/FloatingPointState.h"

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <stdexcept>

namespace {

std::wstring number(std::int64_t value) {
  return IntToStr(value);
}

// The parts one after the other: one function, instead of a chain of
// concatenations at every message.
std::wstring text(std::initializer_list<std::wstring_view> parts) {
  std::wstring joined;
  for (std::wstring_view part : parts)
    joined += part;
  return joined;
}

const std::wstring bufferSize = number(TextBufferSize);

std::wstring values(int count) {
  return number(count) + (count == 1 ? L" value" : L" values");
}

std::wstring bufferWords(const GuardedTextBuffer &buffer) {
  return text({L"the ", bufferSize, L"-byte text buffer ", buffer.Name()});
}

// Joins register names for a message: one stands alone, two give "EBX and ESI", three give "EBX,
// ESI and EDI".
std::wstring listed(const std::vector<std::string_view> &names) {
  std::wstring text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0)
      text += i + 1 == names.size() ? L" and " : L", ";
    // Widening each char by itself is enough, as register names are plain ASCII.
    text += std::wstring(names[i].begin(), names[i].end());
  }
  return text;
}

// A floating-point control register the entry changed and did not put back,
// before and after its control bits alone; pronoun stands for what, in "did
// not restore it".
EContractBreach controlNotRestored(const std::wstring &who, std::wstring_view what,
                                   std::wstring_view pronoun, std::uint32_t before,
                                   std::uint32_t after, std::wstring_view fix) {
  return {text({who, L" changed ", what, L" from ", IntToHex(before, 4), L" to ",
                IntToHex(after, 4), L" and did not restore ", pronoun}),
          std::wstring(fix)};
}

} // namespace

EntryCall::EntryCall(const void *entry, std::wstring_view entryName, std::wstring_view moduleName,
                     const ArmedForCalls *armed)
    : entryName_(entryName), moduleName_(moduleName), armed_(armed) {
  record_.entry = entry;
}

void EntryCall::AddWord(std::uint64_t word) {
#if defined(__i386__)
  // The array holds four words, enough for two doubles; at() throws std::out_of_range on a fifth.
  // The count goes up only after the store, so a refused word is not counted.
  words_.at(argumentCount_) = static_cast<std::uint32_t>(word);
#else
  if (argumentCount_ >= std::size(record_.slots))
    throw std::out_of_range("an entry call takes four arguments at most");
  record_.slots[argumentCount_] = word;
#endif
  ++argumentCount_;
}

EntryCall &EntryCall::Pointer(const void *argument) {
  AddWord(reinterpret_cast<std::uintptr_t>(argument));
  return *this;
}

EntryCall &EntryCall::Int32(std::int32_t argument) {
  // Going through the unsigned type zero-extends the value: -1 becomes 0xFFFFFFFF, not sixty-four
  // set bits.
  AddWord(static_cast<std::uint32_t>(argument));
  return *this;
}

EntryCall &EntryCall::Double(double argument) {
  std::uint64_t bits;
  std::memcpy(&bits, &argument, sizeof bits);
#if defined(__i386__)
  // 1.0 has the bits 0x3FF0000000000000, so the word 0 is added first and 0x3FF00000 second. A
  // double thus counts as two words, or 8 bytes, when the removed arguments are checked.
  AddWord(bits & 0xFFFFFFFFu); // the low word first, at the lower address
  AddWord(bits >> 32);
#else
  AddWord(bits);
#endif
  return *this;
}

EntryCall &EntryCall::Buffer(GuardedTextBuffer &buffer) {
  // The pointer is kept as well as passed, because a fault's address and the checks after the call
  // are matched against it. The buffer must therefore live until the call has been checked.
  buffers_.at(bufferCount_++) = &buffer;
  return Pointer(buffer.data());
}

std::int32_t EntryCall::CallInt32() {
  Invoke(false);
#if defined(__i386__)
  return static_cast<std::int32_t>(record_.eax);
#else
  // Only the low half of RAX counts: the convention leaves the upper half undefined for a 32-bit
  // result.
  return static_cast<std::int32_t>(record_.rax);
#endif
}

EntryDouble EntryCall::CallDouble() {
  Invoke(true);
  EntryDouble result;
#if defined(__i386__)
  static_assert(sizeof(long double) >= 10);
  // An x87 extended value fills 10 bytes, and the rest of a long double is padding. If the entry
  // left no result, Invoke has already thrown, so stale bytes in st0 are not returned.
  std::memcpy(&result, record_.st0, 10);
#else
  std::memcpy(&result, &record_.xmm0, sizeof result);
#endif
  return result;
}

void EntryCall::Invoke(bool floatResult) {
  // Declared before the phase and so destroyed after it; both end on every way out, also when a
  // check below throws.
  const WatchedEntryCall watched(entryName_, moduleName_);
  const ForeignPhase phase(entryName_, moduleName_); // threads it starts are its own
#if defined(__i386__)
  record_.arguments = words_.data();
  // Set here, not while arguments are added, because the byte count must cover all of them: an
  // Int32 and a Double make three words, 12 bytes.
  record_.argumentBytes = static_cast<std::uint32_t>(argumentCount_ * 4);
#endif
  // Inside an armed span the program's own control is put back, not the
  // span's, so that the span's end changes nothing.
  const FloatingPointControl callerControl =
      armed_ != nullptr ? armed_->Own() : CurrentFloatingPointControl();
  // What the entry is given is exactly what the guard arms, so it is not
  // read back (a read of MXCSR costs more than the rest of the record).
  const FloatingPointControl given = ArmedControl(callerControl);
  record_.mxcsrBefore = given.mxcsr;
  record_.x87ControlBefore = given.x87Control;
  try {
    Guarded([&] { CallThroughThunk(record_, floatResult); }, callerControl);
  } catch (const EAccessViolation &fault) {
    // Returns only when the address belongs to none of the passed buffers; the original access
    // violation then goes on unchanged.
    RaiseBufferFault(fault);
    throw;
  }
  if (armed_ != nullptr)
    armed_->OwnControlIsBack();
  // A broken convention is reported ahead of a damaged buffer when both are found, since the first
  // throw ends the checks.
  CheckConvention();
  CheckBuffers();
}

std::wstring EntryCall::Who() const {
  return text({L"\"", entryName_, L"\" in ", moduleName_});
}

// Builds the error without throwing it, so that a fault during the call and a damaged buffer found
// afterwards are worded alike.
EContractBreach EntryCall::PastEnd(const GuardedTextBuffer &buffer, bool wrote) const {
  if (wrote)
    return {
        text({Who(), L" wrote past the end of ", bufferWords(buffer)}),
        text({L"it may write at most ", bufferSize, L" bytes there, its ending zero included"})};
  return {text({Who(), L" read past the end of ", bufferWords(buffer)}),
          text({L"it may read at most ", bufferSize, L" bytes there"})};
}

EContractBreach EntryCall::BeforeStart(const GuardedTextBuffer &buffer, bool wrote) const {
  return {
      text({Who(), wrote ? L" wrote" : L" read", L" before the start of ", bufferWords(buffer)}),
      text({L"it may use only the ", bufferSize, L" bytes from the address it is given"})};
}

void EntryCall::RaiseBufferFault(const EAccessViolation &fault) const {
  const bool wrote = fault.AccessKind() == EAccessViolation::Access::Write;
  for (std::size_t i = 0; i < bufferCount_; ++i) {
    switch (buffers_[i]->PlaceOf(fault.DataAddress())) {
    case GuardedTextBuffer::Place::PastEnd:
      throw PastEnd(*buffers_[i], wrote);
    case GuardedTextBuffer::Place::BeforeStart:
      throw BeforeStart(*buffers_[i], wrote);
    case GuardedTextBuffer::Place::Elsewhere:
      break;
    }
  }
}

void EntryCall::CheckConvention() const {
  const ConventionFindings findings = FindConventionBreaches(record_);
  const std::int64_t given = static_cast<std::int64_t>(argumentCount_) * 4;
  // With 8 bytes given, a drift of -8 means 0 were removed, as a cdecl entry does; -4 means only
  // 4, and +4 means 12, which is 4 too many. A drift of -12 gives -4: the entry left 4 bytes of
  // its own on the stack as well. On x64 the drift stays 0 and this block is skipped.
  const std::int64_t removed = given + findings.stackDrift;
  constexpr std::wstring_view stdcallFix =
      L"declare it __stdcall, with exactly the arguments it is given";
  if (findings.stackDrift != 0) {
    if (removed == 0)
      throw EContractBreach(text({Who(), L" did not remove its ", number(given),
                                  L" bytes of arguments: it is not stdcall"}),
                            L"declare it __stdcall");
    if (removed > given)
      throw EContractBreach(text({Who(), L" removed ", number(removed - given),
                                  L" bytes more than its ", number(given), L" bytes of arguments"}),
                            std::wstring(stdcallFix));
    if (removed > 0)
      throw EContractBreach(text({Who(), L" removed only ", number(removed), L" of its ",
                                  number(given), L" bytes of arguments"}),
                            std::wstring(stdcallFix));
    throw EContractBreach(
        text({Who(), L" left ", number(-removed), L" bytes more on the stack than it was given"}),
        L"it must return with the stack as it found it, less its arguments");
  }
  if (const auto &changed = findings.changedRegisters; !changed.empty()) {
    const bool one = changed.size() == 1;
    throw EContractBreach(
        text({Who(), L" changed the register", one ? L" " : L"s ", listed(changed),
              L", which the calling convention preserves"}),
        text({L"save and restore ", one ? L"it" : L"them",
              L" in the entry; the convention preserves ", PreservedRegisters()}));
  }
  CheckProcessorState(findings);
}

// Raises the first breach it finds, so later ones show only once that is mended. The expected x87
// count is 1 only for a floating-point result on 32-bit x86; a double on x64 comes back in XMM0
// and still requires an empty x87 stack.
void EntryCall::CheckProcessorState(const ConventionFindings &findings) const {
  if (findings.directionFlagSet)
    throw EContractBreach(text({Who(), L" returned with the direction flag set"}),
                          L"clear it (cld) before returning; the calling convention expects it "
                          L"clear, and string instructions run backwards while it is set");
  if (findings.x87ValuesExpected == 0 && findings.x87Values != 0)
    throw EContractBreach(
        text({Who(), L" left ", values(findings.x87Values),
              L" on the x87 floating-point register stack, which must be empty when it returns"}),
        record_.floatResult
            ? L"pop everything it pushes there before returning"
            : L"pop everything it pushes there before returning; an entry that leaves its "
              L"result there returns a floating-point value and must be declared so");
  if (findings.x87ValuesExpected == 1 && (findings.x87Values != 1 || findings.x87ResultMissing)) {
    // The count was taken before the thunk popped the result, so a correct entry shows 1. A
    // register may be in use while the top one is empty; that too counts as no result, because the
    // caller would find nothing to pop.
    if (findings.x87Values == 0 || findings.x87ResultMissing)
      throw EContractBreach(
          text({Who(), L" returned no value on the x87 floating-point register stack, where a "
                       L"double result is returned"}),
          L"declare it returning double, and return the result");
    throw EContractBreach(text({Who(), L" left ", values(findings.x87Values),
                                L" on the x87 floating-point register stack instead of one, "
                                L"its result"}),
                          L"pop everything but the result before returning");
  }
  if (findings.X87ControlChanged())
    throw controlNotRestored(Who(), L"the x87 control word", L"it",
                             findings.x87ControlBefore & X87ShownBits,
                             findings.x87ControlAfter & X87ShownBits,
                             L"save it on entry and restore it before returning (exception masks, "
                             L"precision and rounding are the caller's)");
  if (findings.MxcsrChanged())
    throw controlNotRestored(Who(), L"the control bits of MXCSR", L"them",
                             findings.mxcsrBefore & MxcsrControlBits,
                             findings.mxcsrAfter & MxcsrControlBits,
                             L"save MXCSR on entry and restore it before returning (exception "
                             L"masks, rounding, flush-to-zero and denormals-are-zero are the "
                             L"caller's)");
}

// Finds the writes that raised no fault during the call. Buffers are checked in the order they
// were passed, and damage before the start is reported ahead of damage past the end.
void EntryCall::CheckBuffers() const {
  for (std::size_t i = 0; i < bufferCount_; ++i) {
    if (buffers_[i]->WrittenBeforeStart())
      throw BeforeStart(*buffers_[i], true);
    if (buffers_[i]->WrittenPastEnd())
      throw PastEnd(*buffers_[i], true);
  }
}
