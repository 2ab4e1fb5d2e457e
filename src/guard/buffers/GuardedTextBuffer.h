#pragma once
// A copy of a 256-byte text buffer for a foreign entry to fill, placed so
// that the entry cannot overrun it unseen. On Windows the buffer ends exactly
// where its committed page ends, and the pages after it (and the one before
// its page) are reserved but inaccessible, so a write one byte past the end
// faults there at once; the bytes before it, on its own page, hold a known
// pattern, so a write before the start shows after the call. The caller's
// buffer is touched only by CopyTo.
// Reserving and releasing that memory costs far more than the call it
// guards, so each thread keeps two regions (as many as one call takes) and
// re-arms one for each new buffer; they go when the thread ends.
#include "conversions/TextBuffer.h"

#include <cstddef>
#include <memory>
#include <string_view>

class GuardedTextBuffer {
public:
  // name: the buffer's name in messages ("Str1"), which must outlive the
  // buffer. The copy starts with the contents of initial.
  GuardedTextBuffer(std::wstring_view name, const TextBuffer &initial);
  ~GuardedTextBuffer();
  GuardedTextBuffer(const GuardedTextBuffer &) = delete;
  GuardedTextBuffer &operator=(const GuardedTextBuffer &) = delete;

  char *data() noexcept { return buffer_; }
  std::wstring_view Name() const noexcept { return name_; }
  void CopyTo(TextBuffer &target) const;

  // Where an address that faulted lies: in the inaccessible memory after the
  // buffer, before its page, or elsewhere.
  enum class Place { Elsewhere, BeforeStart, PastEnd };
  Place PlaceOf(const void *address) const noexcept;
  // Whether anything wrote over the pattern before the buffer, or (where no
  // inaccessible page follows it) after it.
  bool WrittenBeforeStart() const noexcept;
  bool WrittenPastEnd() const noexcept;

  // The memory of one buffer, kept by its thread between calls.
  class Region;

private:
  std::wstring_view name_;
  Region *region_;
  std::unique_ptr<Region> ownRegion_; // when the thread's kept ones are all in use
  char *buffer_;
};
