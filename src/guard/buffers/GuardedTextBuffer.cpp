#include "guard/buffers/GuardedTextBuffer.h"

#include "guard/buffers/BufferBlocks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>

#if defined(_WIN32)
#include "win32/ThreadBlock.h"

#include <windows.h>
#endif

// On Windows: one allocation unit (64 KiB), its second page committed and
// holding the pattern with the buffer at its end, the rest reserved only.
// Pages that are only reserved fault at every touch and stay that way, so
// re-arming only makes sure of the pattern and puts the initial contents
// back. The pattern is checked, not written, at each arming: it is written
// again only where something broke it, and whatever broke it since the last
// call (a library writing late through a pointer it kept) is wiped without
// being taken for a fault of the call to come.
class GuardedTextBuffer::Region {
public:
  Region();
  ~Region();
  Region(const Region &) = delete;
  Region &operator=(const Region &) = delete;

  // Makes the region as a new one would be, the buffer holding initial.
  char *Arm(const TextBuffer &initial) {
    if (WrittenBeforeStart())
      FillPattern(pattern_, patternSize_);
    if (WrittenPastEnd())
      FillPattern(buffer_ + TextBufferSize, trailerSize_);
    blocks_.copy(buffer_, initial.data(), TextBufferSize);
    return buffer_;
  }
  void CopyTo(TextBuffer &target) const { blocks_.copy(target.data(), buffer_, TextBufferSize); }
  Place PlaceOf(const void *address) const noexcept;
  bool WrittenBeforeStart() const noexcept { return !blocks_.holdsPattern(pattern_, patternSize_); }
  bool WrittenPastEnd() const noexcept {
    return trailerSize_ != 0 && !blocks_.holdsPattern(buffer_ + TextBufferSize, trailerSize_);
  }

  bool inUse = false;

private:
  const BlockOperations &blocks_ = WidestBlockOperations();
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
  patternSize_ = BufferBlock;
  trailerSize_ = BufferBlock;
  regionSize_ = patternSize_ + TextBufferSize + trailerSize_;
  region_ = new char[regionSize_];
  pattern_ = region_;
#endif
  // A page and the buffer are whole blocks, so both sides of the buffer are.
  static_assert(TextBufferSize % BufferBlock == 0);
  buffer_ = pattern_ + patternSize_;
  FillPattern(pattern_, patternSize_);
  FillPattern(buffer_ + TextBufferSize, trailerSize_);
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

using KeptRegions = std::array<std::unique_ptr<GuardedTextBuffer::Region>, 2>;

// The regions this thread keeps, made at its first use of each and released
// when the thread ends (the main thread's at exit). The compiler's thread
// storage costs a library call with a lock at every use, so the owner,
// whose destructor the thread must know of, is reached once; after that the
// thread finds its regions in a slot of the system's thread storage.
KeptRegions &thisThreadsRegions() {
#if defined(_WIN32)
  static const ThreadSlot<KeptRegions> regions;
  if (KeptRegions *kept = regions.Get())
    return *kept;
  thread_local KeptRegions owner;
  regions.Set(&owner);
  return owner;
#else
  thread_local KeptRegions owner;
  return owner;
#endif
}

GuardedTextBuffer::Region *keptRegion() {
  for (auto &region : thisThreadsRegions()) {
    if (!region)
      region = std::make_unique<GuardedTextBuffer::Region>();
    if (!region->inUse)
      return region.get();
  }
  return nullptr;
}

} // namespace

GuardedTextBuffer::GuardedTextBuffer(std::wstring_view name, const TextBuffer &initial)
    : name_(name), region_(keptRegion()) {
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
  region_->CopyTo(target);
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
