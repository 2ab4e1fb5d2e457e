#include "GuardedTextBuffer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

unsigned char patternByte(std::size_t offset) {
  return static_cast<unsigned char>(0xA5 ^ (offset * 7));
}

// Word by word: a byte loop over a page of pattern would cost more than the
// call it checks.
bool sameBytes(const char *a, const char *b, std::size_t size) {
  std::uint64_t difference = 0;
  std::size_t i = 0;
  for (; i + sizeof difference <= size; i += sizeof difference) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    difference |= x ^ y;
  }
  for (; i < size; ++i)
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

} // namespace

// On Windows: one allocation unit (64 KiB), its second page committed and
// holding the pattern with the buffer at its end, the rest reserved only.
// Pages that are only reserved fault at every touch and stay that way, so
// re-arming only puts the pattern and the initial contents back.
class GuardedTextBuffer::Region {
public:
  Region();
  ~Region();
  Region(const Region &) = delete;
  Region &operator=(const Region &) = delete;

  // Makes the region as a new one would be, the buffer holding initial.
  char *Arm(const TextBuffer &initial) {
    std::memcpy(pattern_, reference_.data(), patternSize_);
    std::memcpy(buffer_ + TextBufferSize, reference_.data() + patternSize_, trailerSize_);
    std::memcpy(buffer_, initial.data(), TextBufferSize);
    return buffer_;
  }
  Place PlaceOf(const void *address) const noexcept;
  bool WrittenBeforeStart() const noexcept {
    return !sameBytes(pattern_, reference_.data(), patternSize_);
  }
  bool WrittenPastEnd() const noexcept {
    return !sameBytes(buffer_ + TextBufferSize, reference_.data() + patternSize_, trailerSize_);
  }

  bool inUse = false;

private:
  char *region_ = nullptr; // the whole allocation
  std::size_t regionSize_ = 0;
  char *pattern_ = nullptr; // the pattern, up to the buffer
  std::size_t patternSize_ = 0;
  char *buffer_ = nullptr;
  std::size_t trailerSize_ = 0; // pattern bytes after the buffer (none on Windows)
  std::vector<char> reference_; // what the pattern and the trailer hold when armed
};

GuardedTextBuffer::Region::Region() {
#if defined(_WIN32)
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const std::size_t page = info.dwPageSize;
  regionSize_ = std::max<std::size_t>(info.dwAllocationGranularity, 3 * page);
  region_ = static_cast<char *>(VirtualAlloc(nullptr, regionSize_, MEM_RESERVE, PAGE_NOACCESS));
  if (region_ == nullptr)
    throw std::bad_alloc();
  pattern_ = region_ + page;
  if (VirtualAlloc(pattern_, page, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    VirtualFree(region_, 0, MEM_RELEASE);
    throw std::bad_alloc();
  }
  patternSize_ = page - TextBufferSize;
#else
  // No page protection to lean on here: a pattern on both sides.
  patternSize_ = 64;
  trailerSize_ = 64;
  regionSize_ = patternSize_ + TextBufferSize + trailerSize_;
  region_ = new char[regionSize_];
  pattern_ = region_;
#endif
  buffer_ = pattern_ + patternSize_;
  reference_.resize(patternSize_ + trailerSize_);
  for (std::size_t i = 0; i < reference_.size(); ++i)
    reference_[i] = static_cast<char>(patternByte(i));
}

GuardedTextBuffer::Region::~Region() {
#if defined(_WIN32)
  VirtualFree(region_, 0, MEM_RELEASE);
#else
  delete[] region_;
#endif
}

GuardedTextBuffer::Place GuardedTextBuffer::Region::PlaceOf(const void *address) const noexcept {
  const char *end = buffer_ + TextBufferSize + trailerSize_;
  // Compared as integers: the address may lie anywhere.
  const auto value = reinterpret_cast<std::uintptr_t>(address);
  if (value >= reinterpret_cast<std::uintptr_t>(end) &&
      value < reinterpret_cast<std::uintptr_t>(region_ + regionSize_))
    return Place::PastEnd;
  if (value >= reinterpret_cast<std::uintptr_t>(region_) &&
      value < reinterpret_cast<std::uintptr_t>(pattern_))
    return Place::BeforeStart;
  return Place::Elsewhere;
}

namespace {

// The regions this thread keeps, made at its first use of each and released
// when the thread ends (the main thread's at exit).
GuardedTextBuffer::Region *keptRegion() {
  thread_local std::array<std::unique_ptr<GuardedTextBuffer::Region>, 2> kept;
  for (auto &region : kept) {
    if (!region)
      region = std::make_unique<GuardedTextBuffer::Region>();
    if (!region->inUse)
      return region.get();
  }
  return nullptr;
}

} // namespace

GuardedTextBuffer::GuardedTextBuffer(std::wstring name, const TextBuffer &initial)
    : name_(std::move(name)), region_(keptRegion()) {
  if (region_ == nullptr) {
    ownRegion_ = std::make_unique<Region>();
    region_ = ownRegion_.get();
  }
  buffer_ = region_->Arm(initial);
  region_->inUse = true;
}

GuardedTextBuffer::~GuardedTextBuffer() {
  region_->inUse = false;
}

void GuardedTextBuffer::CopyTo(TextBuffer &target) const {
  std::memcpy(target.data(), buffer_, TextBufferSize);
}

GuardedTextBuffer::Place GuardedTextBuffer::PlaceOf(const void *address) const noexcept {
  return region_->PlaceOf(address);
}

bool GuardedTextBuffer::WrittenBeforeStart() const noexcept {
  return region_->WrittenBeforeStart();
}

bool GuardedTextBuffer::WrittenPastEnd() const noexcept {
  return region_->WrittenPastEnd();
}
