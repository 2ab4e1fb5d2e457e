#pragma once
// How each record the calling child sends is framed in its pipe: a key made
// for that child alone, the record's length, the record. Whatever else the
// pipe holds, the library wrote (through a raw handle value, a closed and
// reused handle, a flood): it is not a record, whatever it looks like, and
// is shown as the library's output. A frame that begins with the key and is
// not whole and sound means the library broke the stream. Portable.
#include "reports/LibraryOutput.h"

#include <optional>
#include <string>
#include <string_view>

inline constexpr std::size_t RecordKeyLength = 32;
// No record the child writes comes near it; a longer one is a broken frame.
inline constexpr std::size_t MaxRecordLength = 64u << 20;

// RecordKeyLength letters and digits, from the system's random source.
std::string MakeRecordKey();

// key, the length in decimal, ":", the record, "\n".
std::string FrameRecord(std::string_view key, std::string_view record);

// rotorcheck's reading of the pipe: bytes in, records out.
class RecordStream {
public:
  explicit RecordStream(std::string key) : key_(std::move(key)) {}

  const std::string &Key() const { return key_; }
  void Add(std::string_view bytes);
  // The next whole record, what came before it that is not a record added to
  // stray; nothing while none is whole, or once the stream is broken.
  std::optional<std::string> Next(LibraryOutput &stray);
  // The child is gone: what is left is not a record.
  void Finish(LibraryOutput &stray);
  // Why the stream cannot be read on, or "".
  const std::string &Broken() const { return broken_; }
  void Break(std::string why) {
    if (broken_.empty())
      broken_ = std::move(why);
  }

private:
  std::string key_;
  std::string pending_;
  std::size_t read_ = 0; // how much of pending_ is taken
  std::string broken_;
};
