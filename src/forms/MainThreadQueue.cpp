#include "MainThreadQueue.h"

namespace {

constexpr UINT QueuedMessage = WM_APP;

} // namespace

TMainThreadQueue::TMainThreadQueue() {
  const wchar_t *windowClass = ProgramWindowClass(L"TessarinMainThreadQueue", 0);
  if (CreateWindowExW(0, windowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                      GetModuleHandleW(nullptr), CreationParameter()) == nullptr)
    throw CreationError("cannot create the window of", L"the main thread's queue");
}

void TMainThreadQueue::Queue(std::function<void()> procedure) {
  AcquireSRWLockExclusive(&lock_);
  queued_.push_back(std::move(procedure));
  ReleaseSRWLockExclusive(&lock_);
  PostMessageW(Handle(), QueuedMessage, 0, 0);
}

LRESULT TMainThreadQueue::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != QueuedMessage)
    return TWindowObject::HandleMessage(message, wParam, lParam);
  RunQueued();
  return 0;
}

// One wake-up may find several procedures, and a later one none: each runs
// once, in the order queued. A procedure may open a modal box, whose loop
// takes the next wake-up and so runs the ones queued meanwhile.
void TMainThreadQueue::RunQueued() {
  for (;;) {
    std::function<void()> next;
    AcquireSRWLockExclusive(&lock_);
    if (!queued_.empty()) {
      next = std::move(queued_.front());
      queued_.erase(queued_.begin());
    }
    ReleaseSRWLockExclusive(&lock_);
    if (!next)
      return;
    next();
  }
}
