#include "StackDrift.h"

#if !defined(__i386__)
#error "StackDrift is the i386 calling-convention check"
#endif

// ESI keeps the stack pointer from before the call: callees preserve it.
asm(R"(
  .text
  .globl StackDriftAround
  .type StackDriftAround, @function
StackDriftAround:
  pushl %ebp
  movl %esp, %ebp
  pushl %esi
  movl %esp, %esi
  pushl 12(%ebp)
  call *8(%ebp)
  addl $4, %esp
  movl %esp, %eax
  subl %esi, %eax
  movl %esi, %esp
  popl %esi
  popl %ebp
  ret
  .size StackDriftAround, .-StackDriftAround
)");
