#pragma once
// The memory work of a guarded text buffer (GuardedTextBuffer.h): the known
// pattern around it, written and checked, and the copies of its text in and
// out. A call that passes buffers checks a page of pattern twice for each,
// so the checks and copies move in the widest steps the processor offers.
#include <cstddef>

// Everything works on whole blocks: sizes are multiples of BufferBlock.
constexpr std::size_t BufferBlock = 64;

void FillPattern(char *memory, std::size_t size);

// One way of checking and copying. All give the same results.
struct BlockOperations {
  bool (*holdsPattern)(const char *memory, std::size_t size);
  void (*copy)(char *to, const char *from, std::size_t size);
};

// The widths, narrowest first.
enum class BlockWidth { Words, Sse2, Avx2, Avx512 };

// Whether the processor has the width, and the system saves its registers.
bool BlockWidthSupported(BlockWidth width);
// The operations of a width the processor supports.
const BlockOperations &BlockOperationsIn(BlockWidth width);
// Those of the widest width supported, found once.
const BlockOperations &WidestBlockOperations();
