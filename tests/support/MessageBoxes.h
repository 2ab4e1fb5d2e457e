#pragma once
// Message boxes of a program, read from the real windows: finding one, taking
// down what it shows and pressing its OK button. Works across processes, so
// the end-to-end tests use it on the running program too. Two watchers on a
// thread of their own: BoxCatcher answers every box while a click runs,
// DialogWatcher takes one box apart and closes it a given way.
#include "NotCopyable.h"
#include "WindowReading.h"
#include "win32/KernelHandle.h"

#include <windows.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// What one message box showed while it was open.
struct SeenBox {
  std::wstring title;
  std::vector<std::wstring> texts;   // its static texts
  std::vector<std::wstring> buttons; // its button captions
  HICON icon = nullptr;              // the icon it shows, if any
  int defaultButtonId = 0;
};

// FindMessageBox(processId) comes from WindowReading.h.
// Waits up to timeoutMs for a message box of the process.
HWND WaitForMessageBox(DWORD processId, DWORD timeoutMs);

// Reads what the box shows.
SeenBox ReadMessageBox(HWND box);

// Presses OK and waits (bounded) until the box is gone; false if it stays.
bool PressOk(HWND box);
// Presses the button with this caption and waits (bounded) until the box is
// gone; false if it has no such button or stays.
bool PressButton(HWND box, const std::wstring &caption);
// Waits (bounded) until the box is gone by itself; false if it stays.
bool WaitUntilGone(HWND box, DWORD timeoutMs);

// For its lifetime, watches for message boxes of this process on a thread of
// its own, reads each one and presses OK, so that a click whose handler opens
// boxes returns. Stop() ends the watch and tells what came up.
class BoxCatcher : NotCopyable {
public:
  BoxCatcher();
  ~BoxCatcher();

  std::vector<SeenBox> Stop();
  // How many boxes it has answered so far, from any thread.
  std::size_t Answered() const { return answered_; }

private:
  void watch();

  KernelHandle stop_;
  std::thread thread_;
  std::vector<SeenBox> seen_;
  std::atomic<std::size_t> answered_{0};
};

// A box as the watcher saw it: what it showed, where, and what it disabled.
struct DialogSnapshot : SeenBox {
  RECT rect{};
  bool ownerEnabled = true;        // whether the window it belongs to took input meanwhile
  bool otherWindowsEnabled = true; // whether any other window of the program did
  bool closedAsAsked = false;      // it went away after the requested way of closing
};

class DialogWatcher : NotCopyable {
public:
  enum class Close { Ok, Escape, CloseBox };
  // Starts watching for the next message box of this process (for 20 s).
  explicit DialogWatcher(Close how = Close::Ok);
  ~DialogWatcher();
  // Waits for the watch to end; nothing when no box came.
  std::optional<DialogSnapshot> Result();

private:
  void watch();

  Close how_;
  std::thread thread_;
  std::optional<DialogSnapshot> result_;
};
