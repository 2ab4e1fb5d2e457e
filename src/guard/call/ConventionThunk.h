#pragma once
// The calling-convention check around one call of a foreign entry. A small
// thunk in assembly records the stack pointer and the registers the callee
// must preserve, makes the call, records them again, and records the state
// the convention also expects back: the direction flag clear, the x87
// register stack empty (but for a floating-point result on 32-bit x86), the
// x87 control word and MXCSR's control bits as they were. It then puts the
// caller's registers back, clears the direction flag and empties the x87
// stack before it returns, so that an entry that broke the convention is
// named instead of corrupting its caller.
#include "guard/floating/FloatingPointState.h"

#include <cstdint>
#include <string_view>
#include <vector>

#if defined(__i386__)
// stdcall: the arguments on the stack, removed by the entry; EBX, ESI, EDI,
// EBP and ESP preserved. The layout is the thunk's (ConventionThunkX86.cpp).
struct ThunkRecord {
  const void *entry = nullptr;
  const std::uint32_t *arguments = nullptr; // the argument words, the first argument's first
  std::uint32_t argumentBytes = 0;
  std::uint32_t stackBefore = 0; // the ESP the entry must return with
  std::uint32_t stackAfter = 0;
  std::uint32_t before[4] = {}; // EBX, ESI, EDI, EBP
  std::uint32_t after[4] = {};
  std::uint32_t eax = 0;
  std::uint32_t edx = 0;
  unsigned char st0[12] = {};            // the 80-bit x87 result, when the entry returns one
  unsigned char x87Environment[28] = {}; // FNSTENV after the call: control, status, tags
  std::uint32_t mxcsrAfter = 0;
  std::uint32_t flagsAfter = 0;  // EFLAGS
  std::uint32_t resultTaken = 0; // the float thunk found a value on top of the x87 stack
  // What the entry was given, recorded before the call.
  std::uint32_t mxcsrBefore = 0;
  std::uint16_t x87ControlBefore = 0;
  bool floatResult = false;
};
#elif defined(__x86_64__) && defined(_WIN32)
// The Windows x64 convention: the first four arguments in RCX/XMM0 to
// R9/XMM3 by position; RBX, RBP, RDI, RSI, R12 to R15 and XMM6 to XMM15
// preserved. The layout is the thunk's (ConventionThunkX64.cpp).
// What the thunk records is left uninitialised: it writes all of it at every
// call before anything reads it, and clearing half a kilobyte at each call
// would cost more than the thunk itself.
struct ThunkRecord {
  const void *entry = nullptr;
  std::uint64_t slots[4] = {}; // each loaded into both the integer and the XMM register
  std::uint64_t before[8];     // RBX, RBP, RDI, RSI, R12, R13, R14, R15
  std::uint64_t after[8];
  std::uint64_t beforeXmm[10][2]; // XMM6 to XMM15
  std::uint64_t afterXmm[10][2];
  std::uint64_t rax;
  std::uint64_t xmm0;
  unsigned char x87Environment[28]; // FNSTENV after the call: control, status, tags
  std::uint32_t mxcsrAfter;
  std::uint64_t flagsAfter; // RFLAGS
  // What the entry was given, recorded before the call.
  std::uint32_t mxcsrBefore = 0;
  std::uint16_t x87ControlBefore = 0;
  bool floatResult = false;
};
#else
#error "the convention thunk is written for 32-bit x86 and for 64-bit Windows"
#endif

// Calls record.entry through the thunk. floatResult: the entry returns a
// floating-point value (on 32-bit x86, on the x87 stack, which the thunk then
// stores in record.st0). A fault inside the entry leaves the thunk as the
// guarded call leaves the entry.
void CallThroughThunk(ThunkRecord &record, bool floatResult);

struct ConventionFindings {
  // How far the stack pointer ended above (> 0) or below (< 0) the place the
  // convention says; always 0 on x64, where a wrong one cannot return.
  std::int64_t stackDrift = 0;
  std::vector<std::string_view> changedRegisters; // "EBX", "XMM7", ...
  bool directionFlagSet = false;
  // Values on the x87 register stack after the call, and how many the
  // convention wants there: 1 for a floating-point result on 32-bit x86
  // (which must then be on top), else 0.
  int x87Values = 0;
  int x87ValuesExpected = 0;
  bool x87ResultMissing = false;
  // As they were, whole; only their control bits count.
  std::uint16_t x87ControlBefore = 0, x87ControlAfter = 0;
  std::uint32_t mxcsrBefore = 0, mxcsrAfter = 0;
  bool X87ControlChanged() const {
    return ((x87ControlBefore ^ x87ControlAfter) & X87ControlBits) != 0;
  }
  bool MxcsrChanged() const { return ((mxcsrBefore ^ mxcsrAfter) & MxcsrControlBits) != 0; }
};

// The state after the call that both architectures check alike.
void FindStateBreaches(const ThunkRecord &record, ConventionFindings &findings);

ConventionFindings FindConventionBreaches(const ThunkRecord &record);

// The registers the convention preserves, in words: "EBX, ESI, EDI and EBP".
std::wstring_view PreservedRegisters();
