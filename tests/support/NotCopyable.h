#pragma once
// The base of the tests' owners of one thing the system hands out (a hook, a
// thread, a process, a folder, a library reference): a copy would give it
// back twice.
class NotCopyable {
public:
  NotCopyable(const NotCopyable &) = delete;
  NotCopyable &operator=(const NotCopyable &) = delete;

protected:
  NotCopyable() = default;
  ~NotCopyable() = default;
};
