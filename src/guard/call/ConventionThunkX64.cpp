// The 64-bit Windows thunk. On x64 an entry that returns at all came back
// with the stack pointer it was given, so the thunk keeps its record's address
// on its own frame; everything else the entry may have changed.
#include "guard/call/ConventionThunk.h"

#include <cstddef>

#if !defined(__x86_64__) || !defined(_WIN32)
#error "this is the 64-bit Windows thunk"
#endif

static_assert(offsetof(ThunkRecord, slots) == 8 && offsetof(ThunkRecord, before) == 40 &&
                  offsetof(ThunkRecord, after) == 104 && offsetof(ThunkRecord, beforeXmm) == 168 &&
                  offsetof(ThunkRecord, afterXmm) == 328 && offsetof(ThunkRecord, rax) == 488 &&
                  offsetof(ThunkRecord, xmm0) == 496 &&
                  offsetof(ThunkRecord, x87Environment) == 504 &&
                  offsetof(ThunkRecord, mxcsrAfter) == 532 &&
                  offsetof(ThunkRecord, flagsAfter) == 536,
              "the thunk below reads the record at these offsets");

extern "C" void ThunkCall(ThunkRecord *record);

// The record comes in RCX and is kept at 32(%rsp), above the entry's 32 bytes
// of home space. The unwind data says only that the frame is 40 bytes: the
// thunk changes no preserved register before the call. After it, the thunk
// keeps the flags (then clears the direction flag), the x87 environment and
// MXCSR, and empties the x87 register stack (FNINIT, only when the stored tag
// word shows a register in use: it is slow), which no x64 entry may leave
// anything on; the caller puts its control words back and clears the status
// flags. (Storing the environment masks the x87's exceptions; nothing on x64
// waits for one.)
asm(R"(
  .text
  .macro STORE_PRESERVED gprAt, xmmAt
  .set tt_at, \gprAt
  .irp reg, rbx, rbp, rdi, rsi, r12, r13, r14, r15
  movq %\reg, tt_at(%rcx)
  .set tt_at, tt_at + 8
  .endr
  .set tt_at, \xmmAt
  .irp reg, xmm6, xmm7, xmm8, xmm9, xmm10, xmm11, xmm12, xmm13, xmm14, xmm15
  movdqu %\reg, tt_at(%rcx)
  .set tt_at, tt_at + 16
  .endr
  .endm
  .macro LOAD_PRESERVED gprAt, xmmAt
  .set tt_at, \gprAt
  .irp reg, rbx, rbp, rdi, rsi, r12, r13, r14, r15
  movq tt_at(%rcx), %\reg
  .set tt_at, tt_at + 8
  .endr
  .set tt_at, \xmmAt
  .irp reg, xmm6, xmm7, xmm8, xmm9, xmm10, xmm11, xmm12, xmm13, xmm14, xmm15
  movdqu tt_at(%rcx), %\reg
  .set tt_at, tt_at + 16
  .endr
  .endm
  .globl ThunkCall
  .def ThunkCall; .scl 2; .type 32; .endef
  .seh_proc ThunkCall
ThunkCall:
  subq $40, %rsp
  .seh_stackalloc 40
  .seh_endprologue
  movq %rcx, 32(%rsp)
  STORE_PRESERVED 40, 168
  movq (%rcx), %rax
  movq 16(%rcx), %rdx
  movq 24(%rcx), %r8
  movq 32(%rcx), %r9
  movq 8(%rcx), %xmm0
  movq 16(%rcx), %xmm1
  movq 24(%rcx), %xmm2
  movq 32(%rcx), %xmm3
  movq 8(%rcx), %rcx
  callq *%rax
  movq 32(%rsp), %rcx
  movq %rax, 488(%rcx)
  movq %xmm0, 496(%rcx)
  pushfq
  popq %r10
  movq %r10, 536(%rcx)
  cld
  fnstenv 504(%rcx)
  stmxcsr 532(%rcx)
  cmpw $0xFFFF, 512(%rcx)
  je 1f
  fninit
1:
  STORE_PRESERVED 104, 328
  LOAD_PRESERVED 40, 168
  addq $40, %rsp
  ret
  .seh_endproc
  .purgem STORE_PRESERVED
  .purgem LOAD_PRESERVED
)");

void CallThroughThunk(ThunkRecord &record, bool floatResult) {
  record.floatResult = floatResult; // RAX and XMM0 are both kept either way
  ThunkCall(&record);
}

ConventionFindings FindConventionBreaches(const ThunkRecord &record) {
  static constexpr std::string_view names[] = {"RBX", "RBP", "RDI", "RSI",
                                               "R12", "R13", "R14", "R15"};
  static constexpr std::string_view xmmNames[] = {"XMM6",  "XMM7",  "XMM8",  "XMM9",  "XMM10",
                                                  "XMM11", "XMM12", "XMM13", "XMM14", "XMM15"};
  ConventionFindings findings;
  for (std::size_t i = 0; i < 8; ++i)
    if (record.after[i] != record.before[i])
      findings.changedRegisters.push_back(names[i]);
  for (std::size_t i = 0; i < 10; ++i)
    if (record.afterXmm[i][0] != record.beforeXmm[i][0] ||
        record.afterXmm[i][1] != record.beforeXmm[i][1])
      findings.changedRegisters.push_back(xmmNames[i]);
  FindStateBreaches(record, findings);
  return findings;
}

std::wstring_view PreservedRegisters() {
  return L"RBX, RBP, RDI, RSI, R12 to R15 and XMM6 to XMM15";
}
