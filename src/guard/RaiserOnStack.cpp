// On x64 the stack is walked as the system's dispatch walks it, by each
// function's unwind data. On 32-bit x86 nothing says where a function keeps
// its return address (neither the system's code nor a library built with
// /O2 need keep a frame pointer), so the stack is read word by word from the
// context's stack pointer up, and a word that is a return address (it points
// just past a call instruction in a module's code) outside the system's DLLs
// is taken, preferably one whose call went into them.
#include "RaiserOnStack.h"

#include "GuardFrame.h"
#include "ThreadBlock.h"
#if defined(__x86_64__)
#include "UnwindStep.h"
#endif

#include <cstddef>
#include <cstdint>

namespace {

enum class Place { Nowhere, System, Foreign };

constexpr int MaxFrames = 64;

HMODULE moduleAt(const void *address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module))
    return nullptr;
  return module;
}

bool systemModule(HMODULE module) {
  for (const wchar_t *name : {L"ntdll.dll", L"kernelbase.dll", L"kernel32.dll"})
    if (module == GetModuleHandleW(name))
      return true;
  return false;
}

Place placeOf(const void *address) {
  const HMODULE module = moduleAt(address);
  if (module == nullptr)
    return Place::Nowhere;
  return systemModule(module) ? Place::System : Place::Foreign;
}

struct StackBounds {
  std::uintptr_t low;
  std::uintptr_t high;
  bool Hold(std::uintptr_t at, std::size_t size) const { return at >= low && at + size <= high; }
};

StackBounds threadStack() {
  const NT_TIB *tib = ThreadInformationBlock();
  return {reinterpret_cast<std::uintptr_t>(tib->StackLimit),
          reinterpret_cast<std::uintptr_t>(tib->StackBase)};
}

#if defined(__x86_64__)

const void *firstOutsideSystem(const CONTEXT &context) {
  const StackBounds stack = threadStack();
  CONTEXT walk = context;
  for (int depth = 0; depth < MaxFrames; ++depth) {
    if (!stack.Hold(walk.Rsp, 8) || walk.Rip == 0)
      return nullptr;
    const auto *pc = reinterpret_cast<const void *>(walk.Rip);
    switch (placeOf(pc)) {
    case Place::Foreign:
      return pc;
    case Place::Nowhere:
      return nullptr;
    case Place::System:
      break;
    }
    UnwindOneFrame(walk);
  }
  return nullptr;
}

#else

// The longest call instruction: FF /2 with a SIB byte and a 32-bit
// displacement.
constexpr std::uintptr_t LongestCall = 7;

// The library's memory, read through the system: a word on the stack is not
// a promise that code or an import slot lies where it points.
bool readForeign(std::uintptr_t address, void *into, std::size_t size) {
  SIZE_T read = 0;
  return ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void *>(address), into, size,
                           &read) &&
         read == size;
}

// Whether the bytes before address lie in an executable section of module.
bool afterCodeOf(HMODULE module, std::uintptr_t address) {
  const auto base = reinterpret_cast<std::uintptr_t>(module);
  IMAGE_DOS_HEADER dos;
  IMAGE_NT_HEADERS nt;
  if (!readForeign(base, &dos, sizeof dos) || !readForeign(base + dos.e_lfanew, &nt, sizeof nt))
    return false;
  const std::uintptr_t sections = base + dos.e_lfanew + offsetof(IMAGE_NT_HEADERS, OptionalHeader) +
                                  nt.FileHeader.SizeOfOptionalHeader;
  const std::uintptr_t rva = address - base;
  for (unsigned i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
    IMAGE_SECTION_HEADER section;
    if (!readForeign(sections + i * sizeof section, &section, sizeof section))
      return false;
    if ((section.Characteristics & IMAGE_SCN_MEM_EXECUTE) != 0 &&
        rva >= section.VirtualAddress + LongestCall &&
        rva <= section.VirtualAddress + section.Misc.VirtualSize)
      return true;
  }
  return false;
}

std::uint32_t word32(const unsigned char *bytes) {
  std::uint32_t value;
  __builtin_memcpy(&value, bytes, sizeof value);
  return value;
}

// Whether a call to target goes into the system's DLLs: straight there, or
// through an import thunk (jmp [slot]) whose slot holds such an address.
bool leadsIntoSystem(std::uintptr_t target) {
  if (placeOf(reinterpret_cast<const void *>(target)) == Place::System)
    return true;
  unsigned char thunk[6];
  std::uint32_t to = 0;
  return readForeign(target, thunk, sizeof thunk) && thunk[0] == 0xFF && thunk[1] == 0x25 &&
         readForeign(word32(thunk + 2), &to, sizeof to) &&
         placeOf(reinterpret_cast<const void *>(to)) == Place::System;
}

// What the instruction that pushed a return address was.
enum class Call {
  None,       // no call at all: a stale or unrelated word
  Elsewhere,  // a call whose target lies outside the system's DLLs
  IntoSystem, // a call that goes into them: the raiser's own call
  Indirect,   // through a register or a computed address: its target unknown
};

Call callBefore(std::uintptr_t next) {
  unsigned char code[LongestCall];
  if (!readForeign(next - LongestCall, code, sizeof code))
    return Call::None;
  const unsigned char *end = code + LongestCall;
  // E8 and a 32-bit offset.
  if (end[-5] == 0xE8)
    return leadsIntoSystem(next + word32(end - 4)) ? Call::IntoSystem : Call::Elsewhere;
  // FF 15: through a slot at a 32-bit address, as imports are called.
  std::uint32_t target = 0;
  if (end[-6] == 0xFF && end[-5] == 0x15)
    return readForeign(word32(end - 4), &target, sizeof target) && leadsIntoSystem(target)
               ? Call::IntoSystem
               : Call::Elsewhere;
  // Any other FF /2, 2 to 7 bytes long.
  for (std::uintptr_t length = 2; length <= LongestCall; ++length)
    if (end[-static_cast<std::ptrdiff_t>(length)] == 0xFF &&
        (end[1 - static_cast<std::ptrdiff_t>(length)] & 0x38) == 0x10)
      return Call::Indirect;
  return Call::None;
}

// A word on the stack that may be the raiser's return address: in the code
// of a module that is neither the system's nor the program's own (whose code
// lies on the stack only below the guarded call, as words its earlier calls
// left there).
Call candidate(std::uintptr_t word) {
  const HMODULE module = moduleAt(reinterpret_cast<const void *>(word));
  if (module == nullptr || systemModule(module) || module == GetModuleHandleW(nullptr) ||
      !afterCodeOf(module, word))
    return Call::None;
  return callBefore(word);
}

// Code built without frame pointers leaves no chain to follow, and the
// system's frames below it hold words earlier calls left: the stack is read
// from the context's stack pointer up to the guard's own frame (above it lie
// only the program's frames), and the first return address whose call goes
// into the system's DLLs is taken; failing that, the first one whose call's
// target cannot be known.
const void *firstOutsideSystem(const CONTEXT &context) {
  const StackBounds stack = threadStack();
  std::uintptr_t top = stack.high;
  if (const auto guard = reinterpret_cast<std::uintptr_t>(ActiveGuardFrame());
      guard > context.Esp && guard < top)
    top = guard;
  const StackBounds scanned{stack.low, top};
  std::uintptr_t indirect = 0;
  std::uintptr_t at = context.Esp;
  for (int word = 0; word < MaxFrames * 16 && scanned.Hold(at, 4); ++word, at += 4) {
    const std::uintptr_t value = *reinterpret_cast<const std::uintptr_t *>(at);
    switch (candidate(value)) {
    case Call::IntoSystem:
      return reinterpret_cast<const void *>(value);
    case Call::Indirect:
      if (indirect == 0)
        indirect = value;
      break;
    case Call::None:
    case Call::Elsewhere:
      break;
    }
  }
  return reinterpret_cast<const void *>(indirect);
}

#endif

} // namespace

bool RaisedThroughSystem(const EXCEPTION_RECORD &record) {
  return record.ExceptionCode != EXCEPTION_STACK_OVERFLOW &&
         placeOf(record.ExceptionAddress) == Place::System;
}

const void *RaiserOutsideSystem(const EXCEPTION_RECORD &record, const CONTEXT &context) {
  return RaisedThroughSystem(record) ? firstOutsideSystem(context) : nullptr;
}
