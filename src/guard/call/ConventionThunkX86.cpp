// The 32-bit x86 thunk. It cannot trust any register the entry hands back,
// the stack pointer included, so after the call it moves well below wherever
// the stack pointer was left and asks for its record, kept per thread,
// through a plain function call.
#include "guard/call/ConventionThunk.h"

#include <cstddef>

#if !defined(__i386__)
#error "this is the 32-bit x86 thunk"
#endif

static_assert(offsetof(ThunkRecord, arguments) == 4 && offsetof(ThunkRecord, argumentBytes) == 8 &&
                  offsetof(ThunkRecord, stackBefore) == 12 &&
                  offsetof(ThunkRecord, stackAfter) == 16 && offsetof(ThunkRecord, before) == 20 &&
                  offsetof(ThunkRecord, after) == 36 && offsetof(ThunkRecord, eax) == 52 &&
                  offsetof(ThunkRecord, edx) == 56 && offsetof(ThunkRecord, st0) == 60 &&
                  offsetof(ThunkRecord, x87Environment) == 72 &&
                  offsetof(ThunkRecord, mxcsrAfter) == 100 &&
                  offsetof(ThunkRecord, flagsAfter) == 104 &&
                  offsetof(ThunkRecord, resultTaken) == 108,
              "the thunk below reads the record at these offsets");

namespace {
thread_local ThunkRecord *currentRecord = nullptr;
} // namespace

extern "C" {
__attribute__((used)) ThunkRecord *ThunkCurrentRecord() {
  return currentRecord;
}
void ThunkCallInteger(ThunkRecord *record);
void ThunkCallFloat(ThunkRecord *record);
}

#define TT_STRING(x) #x
#define TT_EXPAND_STRING(x) TT_STRING(x)
#define TT_ASM_NAME(name) TT_EXPAND_STRING(__USER_LABEL_PREFIX__) #name

#if defined(_WIN32)
#define TT_FUNCTION_TYPE(name) ".def " name "; .scl 2; .type 32; .endef\n"
#else
#define TT_FUNCTION_TYPE(name) ".type " name ", @function\n"
#endif

// The record's address is the thunk's only argument, at 20(%esp) once the
// four preserved registers are pushed. The entry gets the caller's values of
// those registers; the stack pointer it must come back with is stackBefore.
// Afterwards the thunk drops 2 KiB below what the entry left (clear of its own
// frame should the entry have removed too much, and within the page below,
// which the stack's guard page lets the system commit) and keeps there, in
// this order: the flags (then clears the direction flag, which the code after
// it relies on), the x87 environment (stored and loaded back, since storing
// masks its exceptions) and MXCSR; the float thunk then stores the x87 top in
// full only when FXAM finds a value there (a pop of an empty register would
// trap). A pending x87 trap is given its instruction (FWAIT) while the call is
// still guarded, and FNINIT empties the register stack, so that nothing the
// entry left there meets the caller's own x87 code; the caller puts its
// control words back. Then the thunk finds the record and puts everything
// back. Scratch area at the dropped %esp: 0 st0, 16 environment, 44 MXCSR,
// 48 flags, 52 result taken, 56 FXAM's status, 60 the entry's %esp.
asm(R"(
  .text
  .macro CONVENTION_THUNK name, float
  .globl \name
\name:
  pushl %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  movl 20(%esp), %eax
  movl %ebx, 20(%eax)
  movl %esi, 24(%eax)
  movl %edi, 28(%eax)
  movl %ebp, 32(%eax)
  movl %esp, 12(%eax)
  movl 8(%eax), %ecx
  subl %ecx, %esp
  movl 4(%eax), %esi
  movl %esp, %edi
  shrl $2, %ecx
  cld
  rep movsl
  movl 24(%eax), %esi
  movl 28(%eax), %edi
  call *(%eax)
  movl %esp, %ecx
  subl $2048, %esp
  andl $-16, %esp
  subl $64, %esp
  pushfl
  popl 48(%esp)
  cld
  fnstenv 16(%esp)
  fldenv 16(%esp)
  stmxcsr 44(%esp)
  movl $0, 52(%esp)
  .if \float
  movl %ecx, 60(%esp)
  fxam
  fnstsw 56(%esp)
  movzwl 56(%esp), %ecx
  andl $0x4500, %ecx
  cmpl $0x4100, %ecx
  movl 60(%esp), %ecx
  je 1f
  fstpt (%esp)
  movl $1, 52(%esp)
1:
  .endif
  fwait
  fninit
  pushl %ebp
  pushl %edi
  pushl %esi
  pushl %ebx
  pushl %ecx
  pushl %edx
  pushl %eax
  subl $4, %esp
  call )" TT_ASM_NAME(ThunkCurrentRecord) R"(
  addl $4, %esp
  popl 52(%eax)
  popl 56(%eax)
  popl 16(%eax)
  popl 36(%eax)
  popl 40(%eax)
  popl 44(%eax)
  popl 48(%eax)
  movl (%esp), %ecx
  movl %ecx, 60(%eax)
  movl 4(%esp), %ecx
  movl %ecx, 64(%eax)
  movl 8(%esp), %ecx
  movl %ecx, 68(%eax)
  xorl %edx, %edx
0:
  movl 16(%esp,%edx,4), %ecx
  movl %ecx, 72(%eax,%edx,4)
  incl %edx
  cmpl $7, %edx
  jne 0b
  movl 44(%esp), %ecx
  movl %ecx, 100(%eax)
  movl 48(%esp), %ecx
  movl %ecx, 104(%eax)
  movl 52(%esp), %ecx
  movl %ecx, 108(%eax)
  movl 12(%eax), %esp
  movl 20(%eax), %ebx
  movl 24(%eax), %esi
  movl 28(%eax), %edi
  movl 32(%eax), %ebp
  addl $16, %esp
  ret
  .endm
)" TT_FUNCTION_TYPE(TT_ASM_NAME(ThunkCallInteger)) R"(
  CONVENTION_THUNK )" TT_ASM_NAME(ThunkCallInteger) R"(, 0
)" TT_FUNCTION_TYPE(TT_ASM_NAME(ThunkCallFloat)) R"(
  CONVENTION_THUNK )" TT_ASM_NAME(ThunkCallFloat) R"(, 1
  .purgem CONVENTION_THUNK
)");

void CallThroughThunk(ThunkRecord &record, bool floatResult) {
  record.floatResult = floatResult;
  // Set for this call only. A fault inside leaves it set, which is harmless:
  // every call sets its own before the thunk reads it.
  ThunkRecord *const enclosing = currentRecord;
  currentRecord = &record;
  if (floatResult)
    ThunkCallFloat(&record);
  else
    ThunkCallInteger(&record);
  currentRecord = enclosing;
}

ConventionFindings FindConventionBreaches(const ThunkRecord &record) {
  static constexpr std::string_view names[] = {"EBX", "ESI", "EDI", "EBP"};
  ConventionFindings findings;
  findings.stackDrift = static_cast<std::int32_t>(record.stackAfter - record.stackBefore);
  for (std::size_t i = 0; i < 4; ++i)
    if (record.after[i] != record.before[i])
      findings.changedRegisters.push_back(names[i]);
  FindStateBreaches(record, findings);
  if (record.floatResult) {
    findings.x87ValuesExpected = 1;
    findings.x87ResultMissing = record.resultTaken == 0;
  }
  return findings;
}

std::wstring_view PreservedRegisters() {
  return L"EBX, ESI, EDI and EBP";
}
