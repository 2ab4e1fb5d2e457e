#include "guard/buffers/BufferBlocks.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define TT_X86_VECTORS 1
#else
#define TT_X86_VECTORS 0
#endif

namespace {

// One word repeated, so that a check compares with a constant.
using PatternWord = std::uint64_t;
constexpr PatternWord Pattern = 0x948F86B9B0ABA2A5u; // A5 A2 AB B0 B9 86 8F 94 in memory

bool holdsInWords(const char *memory, std::size_t size) {
  // Four differences at a time, one per word of a group, so the loads need
  // not wait on one another.
  PatternWord difference[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < size; i += 4 * sizeof(PatternWord))
    for (std::size_t j = 0; j < 4; ++j) {
      PatternWord word;
      std::memcpy(&word, memory + i + j * sizeof word, sizeof word);
      difference[j] |= word ^ Pattern;
    }
  return (difference[0] | difference[1] | difference[2] | difference[3]) == 0;
}

void copyInWords(char *to, const char *from, std::size_t size) {
  std::memcpy(to, from, size);
}

#if TT_X86_VECTORS

// Each block is four 16-byte parts, two 32-byte ones or one of 64 bytes.
// Every part has an accumulator of its own, named, so that the compiler
// keeps them in registers (an array of them it kept on the stack, and each
// step then waited on the last one's store: four times slower), and the
// loops test at their end, where a loop's one branch belongs. The AVX
// forms clear the registers' upper halves before they return, as code that
// mixes them with SSE code must.
__attribute__((target("sse2"))) bool holdsInSse2(const char *memory, std::size_t size) {
  const __m128i pattern = _mm_set1_epi64x(static_cast<long long>(Pattern));
  __m128i first = _mm_setzero_si128(), second = first, third = first, fourth = first;
  for (const char *block = memory, *end = memory + size; block < end; block += BufferBlock) {
    const auto *parts = reinterpret_cast<const __m128i *>(block);
    first = _mm_or_si128(first, _mm_xor_si128(_mm_loadu_si128(parts), pattern));
    second = _mm_or_si128(second, _mm_xor_si128(_mm_loadu_si128(parts + 1), pattern));
    third = _mm_or_si128(third, _mm_xor_si128(_mm_loadu_si128(parts + 2), pattern));
    fourth = _mm_or_si128(fourth, _mm_xor_si128(_mm_loadu_si128(parts + 3), pattern));
  }
  const __m128i all = _mm_or_si128(_mm_or_si128(first, second), _mm_or_si128(third, fourth));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_setzero_si128())) == 0xFFFF;
}

// Two blocks a step, four parts in flight: the loads, two a cycle, are then
// all the loop waits on (about an eighth less time than a block a step).
__attribute__((target("avx2"))) bool holdsInAvx2(const char *memory, std::size_t size) {
  const __m256i pattern = _mm256_set1_epi64x(static_cast<long long>(Pattern));
  __m256i first = _mm256_setzero_si256(), second = first, third = first, fourth = first;
  const char *block = memory, *end = memory + size;
  for (; block + 2 * BufferBlock <= end; block += 2 * BufferBlock) {
    const auto *parts = reinterpret_cast<const __m256i *>(block);
    first = _mm256_or_si256(first, _mm256_xor_si256(_mm256_loadu_si256(parts), pattern));
    second = _mm256_or_si256(second, _mm256_xor_si256(_mm256_loadu_si256(parts + 1), pattern));
    third = _mm256_or_si256(third, _mm256_xor_si256(_mm256_loadu_si256(parts + 2), pattern));
    fourth = _mm256_or_si256(fourth, _mm256_xor_si256(_mm256_loadu_si256(parts + 3), pattern));
  }
  if (block < end) {
    const auto *parts = reinterpret_cast<const __m256i *>(block);
    first = _mm256_or_si256(first, _mm256_xor_si256(_mm256_loadu_si256(parts), pattern));
    second = _mm256_or_si256(second, _mm256_xor_si256(_mm256_loadu_si256(parts + 1), pattern));
  }
  const __m256i all =
      _mm256_or_si256(_mm256_or_si256(first, second), _mm256_or_si256(third, fourth));
  const bool holds = _mm256_testz_si256(all, all) != 0;
  _mm256_zeroupper();
  return holds;
}

__attribute__((target("avx512f"))) bool holdsInAvx512(const char *memory, std::size_t size) {
  const __m512i pattern = _mm512_set1_epi64(static_cast<long long>(Pattern));
  __m512i first = _mm512_setzero_si512(), second = first;
  const char *block = memory, *end = memory + size;
  for (; block + 2 * BufferBlock <= end; block += 2 * BufferBlock) {
    first = _mm512_or_si512(first, _mm512_xor_si512(_mm512_loadu_si512(block), pattern));
    second =
        _mm512_or_si512(second, _mm512_xor_si512(_mm512_loadu_si512(block + BufferBlock), pattern));
  }
  if (block < end)
    first = _mm512_or_si512(first, _mm512_xor_si512(_mm512_loadu_si512(block), pattern));
  const __m512i all = _mm512_or_si512(first, second);
  const bool holds = _mm512_test_epi64_mask(all, all) == 0;
  _mm256_zeroupper();
  return holds;
}

__attribute__((target("sse2"))) void copyInSse2(char *to, const char *from, std::size_t size) {
  for (std::size_t i = 0; i < size; i += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i)));
}

__attribute__((target("avx2"))) void copyInAvx2(char *to, const char *from, std::size_t size) {
  for (std::size_t i = 0; i < size; i += 32)
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + i),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + i)));
  _mm256_zeroupper();
}

__attribute__((target("avx512f"))) void copyInAvx512(char *to, const char *from, std::size_t size) {
  for (std::size_t i = 0; i < size; i += BufferBlock)
    _mm512_storeu_si512(to + i, _mm512_loadu_si512(from + i));
  _mm256_zeroupper();
}

#endif

constexpr BlockOperations InWords = {holdsInWords, copyInWords};
#if TT_X86_VECTORS
constexpr BlockOperations InSse2 = {holdsInSse2, copyInSse2};
constexpr BlockOperations InAvx2 = {holdsInAvx2, copyInAvx2};
constexpr BlockOperations InAvx512 = {holdsInAvx512, copyInAvx512};
#endif

BlockWidth widestSupported() {
  for (BlockWidth width : {BlockWidth::Avx512, BlockWidth::Avx2, BlockWidth::Sse2})
    if (BlockWidthSupported(width))
      return width;
  return BlockWidth::Words;
}

} // namespace

bool BlockWidthSupported(BlockWidth width) {
  if (width == BlockWidth::Words)
    return true;
#if TT_X86_VECTORS
  // Asked of the processor directly: the compiler's own check takes in its
  // whole table of processor models.
  unsigned eax, ebx, ecx, edx;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
    return false;
  if (width == BlockWidth::Sse2)
    return (edx & bit_SSE2) != 0;
  // The wider registers are usable only where the system saves them at
  // every switch of threads, as XCR0 says: the upper halves of YMM, and for
  // AVX-512 the mask registers and ZMM too.
  if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0)
    return false;
  unsigned xcr0Low, xcr0High;
  asm("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
  constexpr unsigned ymmState = 0x6, zmmState = 0xE6;
  if ((xcr0Low & ymmState) != ymmState || __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0)
    return false;
  if (width == BlockWidth::Avx2)
    return (ebx & bit_AVX2) != 0;
  return (xcr0Low & zmmState) == zmmState && (ebx & bit_AVX512F) != 0;
#else
  return false;
#endif
}

void FillPattern(char *memory, std::size_t size) {
  for (std::size_t i = 0; i < size; i += sizeof Pattern)
    std::memcpy(memory + i, &Pattern, sizeof Pattern);
}

const BlockOperations &BlockOperationsIn(BlockWidth width) {
  switch (width) {
#if TT_X86_VECTORS
  case BlockWidth::Sse2:
    return InSse2;
  case BlockWidth::Avx2:
    return InAvx2;
  case BlockWidth::Avx512:
    return InAvx512;
#endif
  default:
    return InWords;
  }
}

const BlockOperations &WidestBlockOperations() {
  static const BlockOperations &widest = BlockOperationsIn(widestSupported());
  return widest;
}
