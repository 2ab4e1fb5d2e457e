#pragma once
// Helpers for tests that drive real windows: reading them, pumping their
// messages, and a watcher that finds a message box from another thread,
// records what it shows and closes it.
#include "win32/WindowText.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

std::wstring ClassOf(HWND window);
// The window's rectangle in its parent's client area.
RECT RectInParent(HWND window);
// Handles every waiting message of this thread, as the message loop would.
void PumpMessages();
// The first shown top-level window of a process that matches, or nullptr.
HWND FindShownWindow(DWORD processId, const std::function<bool(HWND)> &matches);
// The visible message box (#32770) of a process, if one is open.
HWND FindMessageBox(DWORD processId);

// What a message box showed while it was open.
struct DialogSnapshot {
  std::wstring title;
  std::vector<std::wstring> texts;   // its static texts
  std::vector<std::wstring> buttons; // its button captions
  HICON icon = nullptr;              // the icon it shows, if any
  int defaultButtonId = 0;
  RECT rect{};
  bool ownerEnabled = true;        // whether the window it belongs to took input meanwhile
  bool otherWindowsEnabled = true; // whether any other window of the program did
  bool closedAsAsked = false;      // it went away after the requested way of closing
};

class DialogWatcher {
public:
  enum class Close { Ok, Escape, CloseBox };
  // Starts watching for the next message box of this process.
  explicit DialogWatcher(Close how = Close::Ok);
  ~DialogWatcher();
  DialogWatcher(const DialogWatcher &) = delete;
  DialogWatcher &operator=(const DialogWatcher &) = delete;
  // Waits for the watch to end; nothing when no box came.
  std::optional<DialogSnapshot> Result();

private:
  static DWORD WINAPI run(void *self);
  void watch();

  Close how_;
  HANDLE thread_ = nullptr;
  std::optional<DialogSnapshot> result_;
};
