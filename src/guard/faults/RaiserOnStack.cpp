// On x64 the stack is walked as the system's dispatch walks it, by each
// function's unwind data. On 32-bit x86 nothing says where a function keeps
// its return address (neither the system's code nor a library built with
// /O2 need keep a frame pointer), so the stack is read word by word from the
// context's stack pointer up, and a word that is a return address (it points
// just past a call instruction in a module's code) outside the system's DLLs
// is taken: best one whose call went to the system's function the exception
// lies in, else one whose call went into the system's DLLs.
#include "guard/faults/RaiserOnStack.h"

#include "guard/faults/ForeignMemory.h"
#include "guard/faults/GuardFrame.h"
#include "win32/ThreadBlock.h"
#if defined(__x86_64__)
#include "guard/faults/UnwindStep.h"
#endif

#include <cstddef>
#include <cstdint>

namespace {

// Where an address lies: in no module, in one of the system's DLLs, in the
// program's own image (whose code is on the stack only at and above the
// guarded call, or as words its earlier calls left below it), or in any
// other module.
enum class Place { Nowhere, System, Program, Foreign };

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
  if (systemModule(module))
    return Place::System;
  return module == GetModuleHandleW(nullptr) ? Place::Program : Place::Foreign;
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

const void *firstOutsideSystem(const EXCEPTION_RECORD &, const CONTEXT &context) {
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
    case Place::Program: // the walk left the library's frames without meeting them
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

// Whether the bytes before address lie in an executable section of module.
bool afterCodeOf(HMODULE module, std::uintptr_t address) {
  const auto base = reinterpret_cast<std::uintptr_t>(module);
  IMAGE_DOS_HEADER dos;
  IMAGE_NT_HEADERS nt;
  if (!ReadForeignBytes(base, &dos, sizeof dos) ||
      !ReadForeignBytes(base + dos.e_lfanew, &nt, sizeof nt))
    return false;
  const std::uintptr_t sections = base + dos.e_lfanew + offsetof(IMAGE_NT_HEADERS, OptionalHeader) +
                                  nt.FileHeader.SizeOfOptionalHeader;
  const std::uintptr_t rva = address - base;
  for (unsigned i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
    IMAGE_SECTION_HEADER section;
    if (!ReadForeignBytes(sections + i * sizeof section, &section, sizeof section))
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

// Where a call to target ends up: through import thunks (jmp [slot]), the
// library's own and those by which one system DLL exports another's
// function, at what the last slot holds.
std::uintptr_t throughThunk(std::uintptr_t target) {
  constexpr int MostThunks = 4;
  for (int thunks = 0; thunks < MostThunks; ++thunks) {
    unsigned char thunk[6];
    std::uint32_t to = 0;
    if (!ReadForeignBytes(target, thunk, sizeof thunk) || thunk[0] != 0xFF || thunk[1] != 0x25 ||
        !ReadForeignBytes(word32(thunk + 2), &to, sizeof to))
      break;
    target = to;
  }
  return target;
}

// The call that pushed a return address, as far as its bytes tell.
struct CallBefore {
  bool found = false;
  std::uintptr_t target = 0; // where it went, through an import thunk; 0: not known
};

CallBefore callBefore(std::uintptr_t next) {
  unsigned char code[LongestCall];
  if (!ReadForeignBytes(next - LongestCall, code, sizeof code))
    return {};
  const unsigned char *end = code + LongestCall;
  // E8 and a 32-bit offset.
  if (end[-5] == 0xE8)
    return {true, throughThunk(next + word32(end - 4))};
  // FF 15: through a slot at a 32-bit address, as imports are called.
  std::uint32_t slot = 0;
  if (end[-6] == 0xFF && end[-5] == 0x15)
    return {true, ReadForeignBytes(word32(end - 4), &slot, sizeof slot) ? throughThunk(slot) : 0};
  // Any other FF /2, 2 to 7 bytes long: through a register or a computed
  // address.
  for (std::uintptr_t length = 2; length <= LongestCall; ++length)
    if (end[-static_cast<std::ptrdiff_t>(length)] == 0xFF &&
        (end[1 - static_cast<std::ptrdiff_t>(length)] & 0x38) == 0x10)
      return {true, 0};
  return {};
}

// How surely a word on the stack is the raiser's return address, best
// first. The system's frames below it hold words that earlier calls left,
// of the library and of other modules alike.
enum class Fit {
  CallsTheRaise, // its call went to the function the exception lies in
  CallsSystem,   // its call went into the system's DLLs
  CallsUnknown,  // its call's target cannot be known
  None,          // no call from a library's code: a stale or unrelated word
};

// The name of the export of a system DLL that address lies in (the nearest
// one at or below it), and how far past its start address lies. The
// system's own images, read directly.
struct ExportAt {
  const char *name = nullptr;
  std::uintptr_t offset = 0;
};

ExportAt exportAt(std::uintptr_t address) {
  const HMODULE module = moduleAt(reinterpret_cast<const void *>(address));
  if (module == nullptr || !systemModule(module))
    return {};
  const auto base = reinterpret_cast<std::uintptr_t>(module);
  const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (directory.VirtualAddress == 0)
    return {};
  const auto *exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(base + directory.VirtualAddress);
  const auto *names = reinterpret_cast<const DWORD *>(base + exports->AddressOfNames);
  const auto *ordinals = reinterpret_cast<const WORD *>(base + exports->AddressOfNameOrdinals);
  const auto *functions = reinterpret_cast<const DWORD *>(base + exports->AddressOfFunctions);
  const std::uintptr_t rva = address - base;
  ExportAt best;
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    const DWORD function = functions[ordinals[i]];
    const bool forwarded = function >= directory.VirtualAddress &&
                           function < directory.VirtualAddress + directory.Size;
    if (!forwarded && function <= rva && (best.name == nullptr || rva - function < best.offset))
      best = {reinterpret_cast<const char *>(base + names[i]), rva - function};
  }
  return best;
}

// Whether a call to target entered the system's function the exception lies
// in: the same export (kernel32's RaiseException, which passes it on to
// kernelbase's, as kernelbase's own), the exception a little way into it.
bool entersFunctionOf(std::uintptr_t target, std::uintptr_t exception) {
  constexpr std::uintptr_t FunctionReach = 4096;
  const ExportAt called = exportAt(target);
  const ExportAt raising = exportAt(exception);
  return called.name != nullptr && raising.name != nullptr && called.offset == 0 &&
         raising.offset < FunctionReach && lstrcmpA(called.name, raising.name) == 0;
}

// A word in the code of a module that is neither the system's nor the
// program's own.
Fit fitOf(std::uintptr_t word, std::uintptr_t exception) {
  const auto *address = reinterpret_cast<const void *>(word);
  if (placeOf(address) != Place::Foreign || !afterCodeOf(moduleAt(address), word))
    return Fit::None;
  const CallBefore call = callBefore(word);
  if (!call.found)
    return Fit::None;
  if (call.target == 0)
    return Fit::CallsUnknown;
  if (placeOf(reinterpret_cast<const void *>(call.target)) != Place::System)
    return Fit::None;
  return entersFunctionOf(call.target, exception) ? Fit::CallsTheRaise : Fit::CallsSystem;
}

// Code built without frame pointers leaves no chain to follow: the stack is
// read from the context's stack pointer up to the guard's own frame (above
// it lie only the program's frames), and the lowest word of the best fit is
// taken.
const void *firstOutsideSystem(const EXCEPTION_RECORD &record, const CONTEXT &context) {
  const StackBounds stack = threadStack();
  std::uintptr_t top = stack.high;
  if (const auto guard = reinterpret_cast<std::uintptr_t>(ActiveGuardFrame());
      guard > context.Esp && guard < top)
    top = guard;
  const StackBounds scanned{stack.low, top};
  const auto exception = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
  std::uintptr_t best[static_cast<int>(Fit::None)] = {};
  std::uintptr_t at = context.Esp;
  for (int word = 0; word < MaxFrames * 16 && scanned.Hold(at, 4); ++word, at += 4) {
    const std::uintptr_t value = *reinterpret_cast<const std::uintptr_t *>(at);
    const Fit fit = fitOf(value, exception);
    if (fit == Fit::CallsTheRaise)
      return reinterpret_cast<const void *>(value);
    if (fit != Fit::None && best[static_cast<int>(fit)] == 0)
      best[static_cast<int>(fit)] = value;
  }
  for (std::uintptr_t value : best)
    if (value != 0)
      return reinterpret_cast<const void *>(value);
  return nullptr;
}

#endif

} // namespace

bool RaisedThroughSystem(const EXCEPTION_RECORD &record) {
  return record.ExceptionCode != EXCEPTION_STACK_OVERFLOW &&
         placeOf(record.ExceptionAddress) == Place::System;
}

const void *RaiserOutsideSystem(const EXCEPTION_RECORD &record, const CONTEXT &context) {
  return RaisedThroughSystem(record) ? firstOutsideSystem(record, context) : nullptr;
}
