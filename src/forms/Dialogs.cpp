#include "Dialogs.h"

#include "Application.h"

#include <windows.h>

namespace {

// Centres the next dialog box this thread activates in a given area. The
// system box places itself; a CBT hook sees it at its first activation,
// before it is drawn, and moves it.
class CenterNextDialog {
public:
  explicit CenterNextDialog(const RECT &area) : area_(area), previous_(Current()) {
    Current() = this;
    hook_ = SetWindowsHookExW(WH_CBT, &CenterNextDialog::Hook, nullptr, GetCurrentThreadId());
  }
  ~CenterNextDialog() {
    if (hook_ != nullptr)
      UnhookWindowsHookEx(hook_);
    Current() = previous_;
  }
  CenterNextDialog(const CenterNextDialog &) = delete;
  CenterNextDialog &operator=(const CenterNextDialog &) = delete;

private:
  // Hook procedures get no context of their own: the active instance is
  // kept per thread, for as long as it lives.
  static CenterNextDialog *&Current() {
    thread_local CenterNextDialog *active = nullptr;
    return active;
  }

  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    CenterNextDialog *self = Current();
    if (code == HCBT_ACTIVATE && self != nullptr && !self->done_)
      self->Center(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  void Center(HWND window) {
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (std::wstring_view(className) != L"#32770")
      return;
    done_ = true;
    RECT box;
    GetWindowRect(window, &box);
    const int width = box.right - box.left, height = box.bottom - box.top;
    const int x = area_.left + (area_.right - area_.left - width) / 2;
    const int y = area_.top + (area_.bottom - area_.top - height) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  RECT area_;
  CenterNextDialog *previous_;
  HHOOK hook_ = nullptr;
  bool done_ = false;
};

RECT workAreaOf(HWND window) {
  HMONITOR monitor = window != nullptr ? MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)
                                       : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(monitor, &info);
  return info.rcWork;
}

} // namespace

void ShowMessage(const std::wstring &text) {
  HWND active = GetActiveWindow();
  CenterNextDialog centering(workAreaOf(active));
  // Owned by the active window, which it disables; with none, task-modal
  // disables every window of the program.
  const UINT modality = active != nullptr ? 0 : MB_TASKMODAL;
  MessageBoxW(active, text.c_str(), Application.Title.c_str(), MB_OK | modality);
}
