#pragma once
// Running this thread's messages from a test, as the message loop would.
#include <windows.h>

#include <functional>

// Dispatches whatever is queued now.
void PumpPending();
// Runs a message loop for about this long.
void PumpFor(DWORD milliseconds);
// Runs a message loop until done() holds, at most timeoutMs; returns whether
// it did. Timers fire late on a loaded machine: wait for what they do.
bool PumpUntil(const std::function<bool()> &done, DWORD timeoutMs);
