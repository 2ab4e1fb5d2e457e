// The pattern checks and copies of a guarded text buffer give one answer in
// every width the processor has: each changed byte is seen wherever it lies
// in a block, and copies are exact.
#include "guard/buffers/BufferBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr BlockWidth Widths[] = {BlockWidth::Words, BlockWidth::Sse2, BlockWidth::Avx2,
                                 BlockWidth::Avx512};
constexpr const char *WidthNames[] = {"words", "SSE2", "AVX2", "AVX-512"};

// One page of pattern less a 256-byte buffer, as on Windows, and the small
// sizes that leave a partial step at the end for the wider widths.
constexpr std::size_t Sizes[] = {BufferBlock, 2 * BufferBlock, 3 * BufferBlock, 4096 - 256};

TEST(BufferBlocks, EveryWidthSeesEachChangedByteOfThePattern) {
  for (std::size_t w = 0; w < std::size(Widths); ++w) {
    if (!BlockWidthSupported(Widths[w]))
      continue;
    SCOPED_TRACE(WidthNames[w]);
    const BlockOperations &blocks = BlockOperationsIn(Widths[w]);
    for (std::size_t size : Sizes) {
      SCOPED_TRACE(size);
      // One block more than the size, so that a change just past the end
      // shows the check reads no further than it is told.
      std::vector<char> memory(size + BufferBlock);
      FillPattern(memory.data(), memory.size());
      ASSERT_TRUE(blocks.holdsPattern(memory.data(), size));
      EXPECT_TRUE(blocks.holdsPattern(memory.data(), 0));
      memory[size] ^= 1;
      EXPECT_TRUE(blocks.holdsPattern(memory.data(), size));
      memory[size] ^= 1;
      for (std::size_t at = 0; at < size; ++at) {
        const char kept = memory[at];
        memory[at] = static_cast<char>(kept ^ 0x80);
        if (blocks.holdsPattern(memory.data(), size))
          ADD_FAILURE() << "the byte changed at " << at << " went unseen";
        memory[at] = kept;
      }
      EXPECT_TRUE(blocks.holdsPattern(memory.data(), size));
    }
  }
}

TEST(BufferBlocks, NoMemoryHoldsThePatternBeforeItIsWritten) {
  std::vector<char> zeros(4096 - 256);
  for (std::size_t w = 0; w < std::size(Widths); ++w)
    if (BlockWidthSupported(Widths[w])) {
      SCOPED_TRACE(WidthNames[w]);
      EXPECT_FALSE(BlockOperationsIn(Widths[w]).holdsPattern(zeros.data(), zeros.size()));
    }
}

TEST(BufferBlocks, EveryWidthCopiesExactlyTheBlocksItIsGiven) {
  for (std::size_t w = 0; w < std::size(Widths); ++w) {
    if (!BlockWidthSupported(Widths[w]))
      continue;
    SCOPED_TRACE(WidthNames[w]);
    for (std::size_t size : {BufferBlock, 4 * BufferBlock}) {
      SCOPED_TRACE(size);
      std::vector<char> from(size), to(size + BufferBlock, 'x');
      for (std::size_t i = 0; i < size; ++i)
        from[i] = static_cast<char>(i * 7 + 3);
      BlockOperationsIn(Widths[w]).copy(to.data(), from.data(), size);
      EXPECT_EQ(std::memcmp(to.data(), from.data(), size), 0);
      EXPECT_EQ(std::string(to.data() + size, BufferBlock), std::string(BufferBlock, 'x'));
    }
  }
}

TEST(BufferBlocks, TheBuffersUseTheWidestWidthTheProcessorHas) {
  BlockWidth widest = BlockWidth::Words;
  for (BlockWidth width : Widths)
    if (BlockWidthSupported(width))
      widest = width;
  EXPECT_EQ(&WidestBlockOperations(), &BlockOperationsIn(widest));
}

} // namespace
