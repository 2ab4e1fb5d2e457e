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

std::optional<std::string> RecordStream::Next(LibraryOutput &stray) {
  if (!broken_.empty())
    return std::nullopt;
  const std::size_t at = pending_.find(key_);
  if (at == std::string::npos) {
    // All but what may be the start of a key is the library's.
    const std::size_t kept = std::min(pending_.size(), key_.size() - 1);
    stray.Add(std::string_view(pending_).substr(0, pending_.size() - kept));
    pending_.erase(0, pending_.size() - kept);
    return std::nullopt;
  }
  stray.Add(std::string_view(pending_).substr(0, at));
  pending_.erase(0, at);
  std::size_t digits = key_.size(), length = 0;
  for (; digits < pending_.size() && pending_[digits] >= '0' && pending_[digits] <= '9'; ++digits) {
    length = length * 10 + static_cast<std::size_t>(pending_[digits] - '0');
    if (length > MaxRecordLength) {
      Break("a record's length is beyond any the calling process writes");
      return std::nullopt;
    }
  }
  if (digits == pending_.size())
    return std::nullopt; // the rest of the frame is still to come
  if (digits == key_.size() || pending_[digits] != ':') {
    Break("a record's frame was damaged");
    return std::nullopt;
  }
  const std::size_t end = digits + 1 + length;
  if (pending_.size() <= end)
    return std::nullopt;
  if (pending_[end] != '\n') {
    Break("a record's frame was damaged");
    return std::nullopt;
  }
  std::string record = pending_.substr(digits + 1, length);
  pending_.erase(0, end + 1);
  return record;
}

void RecordStream::Finish(LibraryOutput &stray) {
  if (broken_.empty())
    stray.Add(pending_);
  pending_.clear();
}
