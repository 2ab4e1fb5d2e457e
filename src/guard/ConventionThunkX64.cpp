// The 64-bit Windows thunk. On x64 an entry that returns at all came back
// with the stack pointer it was given, so the thunk keeps its record's address
// on its own frame; everything else the entry may have changed.
#include "ConventionThunk.h"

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
// MXCSR, and empties the x87 register stack, which no x64 entry may leave
// anything on; the caller puts its control words back. (Storing the
// environment masks the x87's exceptions; nothing on x64 waits for one.)
asm(R"(
  .text
  .globl ThunkCall
  .def ThunkCall; .scl 2; .type 32; .endef
  .seh_proc ThunkCall
ThunkCall:
  subq $40, %rsp
  .seh_stackalloc 40
  .seh_endprologue
  movq %rcx, 32(%rsp)
  movq %rbx, 40(%rcx)
  movq %rbp, 48(%rcx)
  movq %rdi, 56(%rcx)
  movq %rsi, 64(%rcx)
  movq %r12, 72(%rcx)
  movq %r13, 80(%rcx)
  movq %r14, 88(%rcx)
  movq %r15, 96(%rcx)
  movdqu %xmm6, 168(%rcx)
  movdqu %xmm7, 184(%rcx)
  movdqu %xmm8, 200(%rcx)
  movdqu %xmm9, 216(%rcx)
  movdqu %xmm10, 232(%rcx)
  movdqu %xmm11, 248(%rcx)
  movdqu %xmm12, 264(%rcx)
  movdqu %xmm13, 280(%rcx)
  movdqu %xmm14, 296(%rcx)
  movdqu %xmm15, 312(%rcx)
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
  fninit
  movq %rbx, 104(%rcx)
  movq %rbp, 112(%rcx)
  movq %rdi, 120(%rcx)
  movq %rsi, 128(%rcx)
  movq %r12, 136(%rcx)
  movq %r13, 144(%rcx)
  movq %r14, 152(%rcx)
  movq %r15, 160(%rcx)
  movdqu %xmm6, 328(%rcx)
  movdqu %xmm7, 344(%rcx)
  movdqu %xmm8, 360(%rcx)
  movdqu %xmm9, 376(%rcx)
  movdqu %xmm10, 392(%rcx)
  movdqu %xmm11, 408(%rcx)
  movdqu %xmm12, 424(%rcx)
  movdqu %xmm13, 440(%rcx)
  movdqu %xmm14, 456(%rcx)
  movdqu %xmm15, 472(%rcx)
  movq 40(%rcx), %rbx
  movq 48(%rcx), %rbp
  movq 56(%rcx), %rdi
  movq 64(%rcx), %rsi
  movq 72(%rcx), %r12
  movq 80(%rcx), %r13
  movq 88(%rcx), %r14
  movq 96(%rcx), %r15
  movdqu 168(%rcx), %xmm6
  movdqu 184(%rcx), %xmm7
  movdqu 200(%rcx), %xmm8
  movdqu 216(%rcx), %xmm9
  movdqu 232(%rcx), %xmm10
  movdqu 248(%rcx), %xmm11
  movdqu 264(%rcx), %xmm12
  movdqu 280(%rcx), %xmm13
  movdqu 296(%rcx), %xmm14
  movdqu 312(%rcx), %xmm15
  addq $40, %rsp
  ret
  .seh_endproc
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
