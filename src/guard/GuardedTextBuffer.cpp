#include "GuardedTextBuffer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// The pattern repeats one word, so that checking it reads the memory once
// and compares with a constant: a page of it is checked at every call, and a
// byte loop against a copy would cost more than the call it guards.
using PatternWord = std::uint64_t;
constexpr PatternWord Pattern = 0x948F86B9B0ABA2A5u; // A5 A2 AB B0 B9 86 8F 94 in memory

// size and the start of the memory are multiples of the word.
void fillPattern(char *memory, std::size_t size) {
  for (std::size_t i = 0; i < size; i += sizeof Pattern)
    std::memcpy(memory + i, &Pattern, sizeof Pattern);
}

bool holdsPattern(const char *memory, std::size_t size) {
  // Four differences at a time, one per word of a group, so the loads need
  // not wait on one another.
  PatternWord difference[4] = {0, 0, 0, 0};
  std::size_t i = 0;
  for (; i + sizeof difference <= size; i += sizeof difference)
    for (std::size_t j = 0; j < 4; ++j) {
      PatternWord word;
      std::memcpy(&word, memory + i + j * sizeof word, sizeof word);
      difference[j] |= word ^ Pattern;
    }
  for (; i < size; i += sizeof(PatternWord)) {
    PatternWord word;
    std::memcpy(&word, memory + i, sizeof word);
    difference[0] |= word ^ Pattern;
  }
  return (difference[0] | difference[1] | difference[2] | difference[3]) == 0;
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
    fillPattern(pattern_, patternSize_);
    fillPattern(buffer_ + TextBufferSize, trailerSize_);
    std::memcpy(buffer_, initial.data(), TextBufferSize);
    return buffer_;
  }
  Place PlaceOf(const void *address) const noexcept;
  bool WrittenBeforeStart() const noexcept { return !holdsPattern(pattern_, patternSize_); }
  bool WrittenPastEnd() const noexcept {
    return !holdsPattern(buffer_ + TextBufferSize, trailerSize_);
  }

  bool inUse = false;

private:
  char *region_ = nullptr; // the whole allocation
  std::size_t regionSize_ = 0;
  char *pattern_ = nullptr; // the pattern, up to the buffer
  std::size_t patternSize_ = 0;
  char *buffer_ = nullptr;
  std::size_t trailerSize_ = 0; // pattern bytes after the buffer (none on Windows)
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
