#include "HungCallNotice.h"

#include "conversions/IntToStr.h"
#include "guard/call/EntryCallWatch.h"

#include <commctrl.h>

namespace {

// The hooks are plain functions: they reach the installed notice here.
HungCallNotice *installed = nullptr;

constexpr int KeepWaitingButton = 100;
constexpr int EndProgramButton = 101;

// Held only for a few copies: the calling thread never waits long for it.
class LockHold {
public:
  explicit LockHold(SRWLOCK &lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
  ~LockHold() { ReleaseSRWLockExclusive(&lock_); }
  LockHold(const LockHold &) = delete;
  LockHold &operator=(const LockHold &) = delete;

private:
  SRWLOCK &lock_;
};

std::wstring secondsText(ULONGLONG ms) {
  const auto seconds = static_cast<std::int64_t>(ms / 1000);
  return IntToStr(seconds) + (seconds == 1 ? L" second" : L" seconds");
}

} // namespace

HungCallNotice::HungCallNotice(std::wstring title, DWORD delayMs)
    : title_(std::move(title)), delayMs_(delayMs),
      changed_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  thread_.reset(CreateThread(nullptr, 0, &HungCallNotice::Run, this, 0, nullptr));
  installed = this;
  WatchEntryCalls({&HungCallNotice::Began, &HungCallNotice::Ended});
}

HungCallNotice::~HungCallNotice() {
  WatchEntryCalls({});
  installed = nullptr;
  SetEvent(stop_.get());
  if (thread_)
    WaitForSingleObject(thread_.get(), INFINITE);
}

void HungCallNotice::Began(std::wstring_view entry, std::wstring_view module) {
  HungCallNotice *self = installed;
  if (self == nullptr)
    return;
  {
    LockHold hold(self->lock_);
    Call &call = self->call_;
    call.running = true;
    ++call.number;
    call.entry = entry;
    call.module = module;
    call.startedMs = GetTickCount64();
  }
  SetEvent(self->changed_.get());
}

void HungCallNotice::Ended() {
  HungCallNotice *self = installed;
  if (self == nullptr)
    return;
  {
    LockHold hold(self->lock_);
    self->call_.running = false;
  }
  SetEvent(self->changed_.get());
}

DWORD WINAPI HungCallNotice::Run(void *self) {
  static_cast<HungCallNotice *>(self)->Watch();
  return 0;
}

HungCallNotice::Call HungCallNotice::Current() const {
  LockHold hold(lock_);
  return call_;
}

bool HungCallNotice::StillRunning(unsigned long long number) const {
  LockHold hold(lock_);
  return call_.running && call_.number == number;
}

bool HungCallNotice::Stopping() const {
  return WaitForSingleObject(stop_.get(), 0) == WAIT_OBJECT_0;
}

void HungCallNotice::Watch() {
  unsigned long long watched = 0;
  for (;;) {
    // Looked at before waiting: a call may have ended and the next begun
    // while the last one was being watched.
    if (const Call call = Current(); call.running && call.number != watched) {
      watched = call.number;
      WatchCall(call);
      continue;
    }
    const HANDLE events[] = {stop_.get(), changed_.get()};
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0)
      return;
  }
}

void HungCallNotice::WatchCall(const Call &call) {
  while (WaitWhileRunning(call.number, delayMs_)) {
    switch (Show(call)) {
    case Answer::KeepWaiting:
      break;
    case Answer::CallReturned:
      return;
    case Answer::EndProgram:
      // At once: the stuck thread holds whatever it holds, and nothing of the
      // program may wait for it on the way out.
      TerminateProcess(GetCurrentProcess(), 1);
      return;
    }
  }
}

// Whether the call still runs after timeoutMs (false once it ends, or at stop).
bool HungCallNotice::WaitWhileRunning(unsigned long long number, DWORD timeoutMs) const {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    if (!StillRunning(number))
      return false;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline)
      return true;
    const HANDLE events[] = {stop_.get(), changed_.get()};
    if (WaitForMultipleObjects(2, events, FALSE, static_cast<DWORD>(deadline - now)) ==
        WAIT_OBJECT_0)
      return false;
  }
}

HungCallNotice::Answer HungCallNotice::Show(const Call &call) const {
  const std::wstring heading = L"\"" + call.entry + L"\" in " + call.module + L" does not return";
  const std::wstring content =
      L"The program called it " + secondsText(GetTickCount64() - call.startedMs) +
      L" ago and its window does not answer until the call returns. This notice goes away by "
      L"itself when it does.";
  const TASKDIALOG_BUTTON buttons[] = {{KeepWaitingButton, L"Keep waiting"},
                                       {EndProgramButton, L"End the program"}};
  const Shown shown{this, call.number};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  // No owner: the program's window belongs to the stuck thread, and owning
  // the notice would have the system send it messages.
  config.hwndParent = nullptr;
  config.dwFlags = TDF_CALLBACK_TIMER | TDF_ALLOW_DIALOG_CANCELLATION;
  config.pszWindowTitle = title_.c_str();
  config.pszMainIcon = TD_WARNING_ICON;
  config.pszMainInstruction = heading.c_str();
  config.pszContent = content.c_str();
  config.cButtons = ARRAYSIZE(buttons);
  config.pButtons = buttons;
  config.nDefaultButton = KeepWaitingButton;
  config.pfCallback = &HungCallNotice::NoticeEvent;
  config.lpCallbackData = reinterpret_cast<LONG_PTR>(&shown);
  int pressed = 0;
  if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr)))
    return WaitWhileRunning(call.number, INFINITE) ? Answer::KeepWaiting : Answer::CallReturned;
  if (!StillRunning(call.number) || Stopping())
    return Answer::CallReturned;
  return pressed == EndProgramButton ? Answer::EndProgram : Answer::KeepWaiting;
}

// Every few tenths of a second while the notice is shown: it closes itself
// once its call has returned (or the program ends).
HRESULT CALLBACK HungCallNotice::NoticeEvent(HWND window, UINT event, WPARAM, LPARAM,
                                             LONG_PTR data) {
  const auto *shown = reinterpret_cast<const Shown *>(data);
  if (event == TDN_TIMER &&
      (!shown->notice->StillRunning(shown->number) || shown->notice->Stopping()))
    PostMessageW(window, WM_CLOSE, 0, 0);
  return S_OK;
}
