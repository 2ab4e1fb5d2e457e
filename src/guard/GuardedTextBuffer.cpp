#include "GuardedTextBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

unsigned char patternByte(std::size_t offset) {
  return static_cast<unsigned char>(0xA5 ^ (offset * 7));
}

void fillPattern(char *from, std::size_t size, std::size_t start) {
  for (std::size_t i = 0; i < size; ++i)
    from[i] = static_cast<char>(patternByte(start + i));
}

bool patternIntact(const char *from, std::size_t size, std::size_t start) {
  for (std::size_t i = 0; i < size; ++i)
    if (static_cast<unsigned char>(from[i]) != patternByte(start + i))
      return false;
  return true;
}

#if defined(_WIN32)
struct Layout {
  std::size_t page;
  std::size_t reservation;
};

Layout windowsLayout() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  // One allocation unit (64 KiB) per buffer: its second page committed, the
  // rest inaccessible.
  return {info.dwPageSize,
          std::max<std::size_t>(info.dwAllocationGranularity, 3 * info.dwPageSize)};
}
#endif

} // namespace

GuardedTextBuffer::GuardedTextBuffer(std::wstring name, const TextBuffer &initial)
    : name_(std::move(name)) {
#if defined(_WIN32)
  const Layout layout = windowsLayout();
  region_ =
      static_cast<char *>(VirtualAlloc(nullptr, layout.reservation, MEM_RESERVE, PAGE_NOACCESS));
  if (region_ == nullptr)
    throw std::bad_alloc();
  pattern_ = region_ + layout.page;
  if (VirtualAlloc(pattern_, layout.page, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    VirtualFree(region_, 0, MEM_RELEASE);
    throw std::bad_alloc();
  }
  regionSize_ = layout.reservation;
  patternSize_ = layout.page - TextBufferSize;
#else
  // No page protection to lean on here: a pattern on both sides.
  patternSize_ = 64;
  trailerSize_ = 64;
  regionSize_ = patternSize_ + TextBufferSize + trailerSize_;
  region_ = new char[regionSize_];
  pattern_ = region_;
#endif
  buffer_ = pattern_ + patternSize_;
  fillPattern(pattern_, patternSize_, 0);
  fillPattern(buffer_ + TextBufferSize, trailerSize_, patternSize_);
  std::memcpy(buffer_, initial.data(), TextBufferSize);
}

GuardedTextBuffer::~GuardedTextBuffer() {
#if defined(_WIN32)
  VirtualFree(region_, 0, MEM_RELEASE);
#else
  delete[] region_;
#endif
}

void GuardedTextBuffer::CopyTo(TextBuffer &target) const {
  std::memcpy(target.data(), buffer_, TextBufferSize);
}

GuardedTextBuffer::Place GuardedTextBuffer::PlaceOf(const void *address) const noexcept {
  const char *at = static_cast<const char *>(address);
  const char *end = buffer_ + TextBufferSize + trailerSize_;
  // Compared as integers: the address may lie anywhere.
  const auto value = reinterpret_cast<std::uintptr_t>(at);
  if (value >= reinterpret_cast<std::uintptr_t>(end) &&
      value < reinterpret_cast<std::uintptr_t>(region_ + regionSize_))
    return Place::PastEnd;
  if (value >= reinterpret_cast<std::uintptr_t>(region_) &&
      value < reinterpret_cast<std::uintptr_t>(pattern_))
    return Place::BeforeStart;
  return Place::Elsewhere;
}

bool GuardedTextBuffer::WrittenBeforeStart() const noexcept {
  return !patternIntact(pattern_, patternSize_, 0);
}

bool GuardedTextBuffer::WrittenPastEnd() const noexcept {
  return !patternIntact(buffer_ + TextBufferSize, trailerSize_, patternSize_);
}
