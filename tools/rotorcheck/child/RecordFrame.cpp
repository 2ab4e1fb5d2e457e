#include "child/RecordFrame.h"

#include <random>

std::string MakeRecordKey() {
  constexpr std::string_view Digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, Digits.size() - 1);
  std::string key;
  while (key.size() < RecordKeyLength)
    key += Digits[pick(random)];
  return key;
}

std::string FrameRecord(std::string_view key, std::string_view record) {
  std::string frame(key);
  frame += std::to_string(record.size());
  frame += ':';
  frame += record;
  frame += '\n';
  return frame;
}

void RecordStream::Add(std::string_view bytes) {
  // What was read is given back now and then, not after each record: a
  // child that writes a thousand records at once is read in one pass.
  if (read_ > 0 && read_ >= pending_.size() / 2) {
    pending_.erase(0, read_);
    read_ = 0;
  }
  pending_.append(bytes);
}

std::optional<std::string> RecordStream::Next(LibraryOutput &stray) {
  if (!broken_.empty())
    return std::nullopt;
  const std::string_view unread = std::string_view(pending_).substr(read_);
  const std::size_t at = unread.find(key_);
  if (at == std::string_view::npos) {
    // All but what may be the start of a key is the library's.
    const std::size_t kept = std::min(unread.size(), key_.size() - 1);
    stray.Add(unread.substr(0, unread.size() - kept));
    read_ += unread.size() - kept;
    return std::nullopt;
  }
  stray.Add(unread.substr(0, at));
  read_ += at;
  const std::string_view frame = unread.substr(at);
  std::size_t digits = key_.size(), length = 0;
  for (; digits < frame.size() && frame[digits] >= '0' && frame[digits] <= '9'; ++digits) {
    length = length * 10 + static_cast<std::size_t>(frame[digits] - '0');
    if (length > MaxRecordLength) {
      Break("a record's length is beyond any the calling process writes");
      return std::nullopt;
    }
  }
  if (digits == frame.size())
    return std::nullopt; // the rest of the frame is still to come
  if (digits == key_.size() || frame[digits] != ':') {
    Break("a record's frame was damaged");
    return std::nullopt;
  }
  const std::size_t end = digits + 1 + length;
  if (frame.size() <= end)
    return std::nullopt;
  if (frame[end] != '\n') {
    Break("a record's frame was damaged");
    return std::nullopt;
  }
  std::string record(frame.substr(digits + 1, length));
  read_ += end + 1;
  return record;
}

void RecordStream::Finish(LibraryOutput &stray) {
  if (broken_.empty())
    stray.Add(std::string_view(pending_).substr(read_));
  pending_.clear();
  read_ = 0;
}
