#pragma once
// A copy of a 256-byte text buffer for a foreign entry to fill, placed so
// that the entry cannot overrun it unseen. On Windows the buffer ends exactly
// where its committed page ends, and the pages after it (and the one before
// its page) are reserved but inaccessible, so a write one byte past the end
// faults there at once; the bytes before it, on its own page, hold a known
// pattern, so a write before the start shows after the call. The caller's
// buffer is touched only by CopyTo.
#include "conversions/TextBuffer.h"

#include <cstddef>
#include <string>

class GuardedTextBuffer {
public:
  // name: the buffer's name in messages ("Str1"). The copy starts with the
  // contents of initial.
  GuardedTextBuffer(std::wstring name, const TextBuffer &initial);
  ~GuardedTextBuffer();
  GuardedTextBuffer(const GuardedTextBuffer &) = delete;
  GuardedTextBuffer &operator=(const GuardedTextBuffer &) = delete;

  char *data() noexcept { return buffer_; }
  const std::wstring &Name() const noexcept { return name_; }
  void CopyTo(TextBuffer &target) const;

  // Where an address that faulted lies: in the inaccessible memory after the
  // buffer, before its page, or elsewhere.
  enum class Place { Elsewhere, BeforeStart, PastEnd };
  Place PlaceOf(const void *address) const noexcept;
  // Whether anything wrote over the pattern before the buffer, or (where no
  // inaccessible page follows it) after it.
  bool WrittenBeforeStart() const noexcept;
  bool WrittenPastEnd() const noexcept;

private:
  std::wstring name_;
  char *region_ = nullptr; // the whole allocation
  std::size_t regionSize_ = 0;
  char *pattern_ = nullptr; // the pattern, up to the buffer
  std::size_t patternSize_ = 0;
  char *buffer_ = nullptr;
  std::size_t trailerSize_ = 0; // pattern bytes after the buffer (none on Windows)
};
