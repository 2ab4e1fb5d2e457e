#pragma once
// Procedures other threads hand to the application's thread: each runs there
// from the message loop, or from the loop of whatever modal box is open, soon
// after it is queued. A window of its own (message-only, never shown) takes
// the wake-up, so that no loop drops it as one drops a thread message.
#include "WindowObject.h"

#include <functional>
#include <vector>

class TMainThreadQueue : public TWindowObject {
public:
  // Makes the window on the calling thread, whose procedures then run there.
  TMainThreadQueue();

  // From any thread; the procedure must not throw.
  void Queue(std::function<void()> procedure);

protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  void RunQueued();

  SRWLOCK lock_ = SRWLOCK_INIT;
  std::vector<std::function<void()>> queued_;
};
