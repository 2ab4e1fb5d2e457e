// The 32-bit x86 thunk. It cannot trust any register the entry hands back,
// the stack pointer included, so after the call it moves well below wherever
// the stack pointer was left and asks for its record, kept per thread,
// through a plain function call.
#include "ConventionThunk.h"

#include <cstddef>

#if !defined(__i386__)
#error "this is the 32-bit x86 thunk"
#endif

static_assert(offsetof(ThunkRecord, arguments) == 4 && offsetof(ThunkRecord, argumentBytes) == 8 &&
                  offsetof(ThunkRecord, stackBefore) == 12 &&
                  offsetof(ThunkRecord, stackAfter) == 16 && offsetof(ThunkRecord, before) == 20 &&
                  offsetof(ThunkRecord, after) == 36 && offsetof(ThunkRecord, eax) == 52 &&
                  offsetof(ThunkRecord, edx) == 56 && offsetof(ThunkRecord, st0) == 60,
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
// which the stack's guard page lets the system commit), keeps the results
// and registers there, finds the record and puts everything back.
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
  subl $16, %esp
  .if \float
  fstpt (%esp)
  .endif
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
  .if \float
  movl (%esp), %ecx
  movl %ecx, 60(%eax)
  movl 4(%esp), %ecx
  movl %ecx, 64(%eax)
  movl 8(%esp), %ecx
  movl %ecx, 68(%eax)
  .endif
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
  return findings;
}

std::wstring_view PreservedRegisters() {
  return L"EBX, ESI, EDI and EBP";
}
