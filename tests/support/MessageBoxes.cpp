/*
 * Finds, reads and closes message boxes from outside the thread that shows them. The free
 * functions poll for a box, copy its contents into a SeenBox and post it commands. BoxCatcher and
 * DialogWatcher run these on a thread of their own, because the thread that opened a modal box
 * stays inside it until it closes. BoxCatcher answers box after box until stopped; DialogWatcher
 * handles a single one. Both hand over their results only after joining the thread, so the results
 * need no lock.
 */
#include "MessageBoxes.h"

namespace {

// Called for each child window; returning TRUE keeps the enumeration going, so hidden children are
// passed over without ending it.
BOOL CALLBACK readChild(HWND child, LPARAM context) {
  auto *box = reinterpret_cast<SeenBox *>(context);
  if (!IsWindowVisible(child))
    return TRUE;
  const std::wstring kind = ClassOf(child);
  if (kind == L"Button") {
    box->buttons.push_back(WindowText(child));
  } else if (kind == L"Static") {
    // The low style bits hold the kind of static control as one value, so they are masked and
    // compared whole, not tested as a flag.
    if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      DWORD_PTR icon = 0;
      if (SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 5000, &icon) && icon)
        box->icon = reinterpret_cast<HICON>(icon);
    } else if (!WindowText(child).empty()) {
      box->texts.push_back(WindowText(child));
    }
  }
  return TRUE;
}

// Falls back to the first visible button when no child has the id IDOK, and gives null when there
// is none.
HWND okButton(HWND box) {
  if (HWND ok = GetDlgItem(box, IDOK))
    return ok;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT))
    if (ClassOf(child) == L"Button" && IsWindowVisible(child))
      return child;
  return nullptr;
}

// Hidden counts as gone, as does destroyed. The window is tested before the clock, so a timeout of
// 0 still succeeds for a box that has already closed.
bool waitGone(HWND box, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (IsWindow(box) && IsWindowVisible(box)) {
    if (GetTickCount64() >= end)
      return false;
    Sleep(5);
  }
  return true;
}

} // namespace

HWND WaitForMessageBox(DWORD processId, DWORD timeoutMs) {
  // The search comes before the deadline check, so even a timeout of 0 looks once.
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    if (HWND box = FindMessageBox(processId))
      return box;
    if (GetTickCount64() >= end)
      return nullptr;
    Sleep(5);
  }
}

SeenBox ReadMessageBox(HWND box) {
  // A box is shown once its dialog procedure has filled it; the round trip
  // makes sure its thread has finished that.
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(box, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
  SeenBox seen;
  seen.title = WindowText(box);
  EnumChildWindows(box, readChild, reinterpret_cast<LPARAM>(&seen));
  DWORD_PTR defId = 0;
  // The reply packs two values: the high word says whether there is a default button, the low word
  // is its id. Without the marker defaultButtonId keeps its initial value.
  if (SendMessageTimeoutW(box, DM_GETDEFID, 0, 0, SMTO_ABORTIFHUNG, 5000, &defId) &&
      HIWORD(defId) == DC_HASDEFID)
    seen.defaultButtonId = LOWORD(defId);
  return seen;
}

bool PressOk(HWND box) {
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(okButton(box)));
  return waitGone(box, 10000);
}

// False means either that no button has exactly this caption or that the box was still there 10
// seconds after the press.
bool PressButton(HWND box, const std::wstring &caption) {
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT))
    if (ClassOf(child) == L"Button" && WindowText(child) == caption) {
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(child), BN_CLICKED),
                   reinterpret_cast<LPARAM>(child));
      return waitGone(box, 10000);
    }
  return false;
}

bool WaitUntilGone(HWND box, DWORD timeoutMs) {
  return waitGone(box, timeoutMs);
}

BoxCatcher::BoxCatcher() : stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  thread_ = std::thread([this] { watch(); });
}

BoxCatcher::~BoxCatcher() {
  Stop();
}

// Can be called again: later calls, the destructor's included, skip the join and return the same
// list.
std::vector<SeenBox> BoxCatcher::Stop() {
  if (thread_.joinable()) {
    SetEvent(stop_.get());
    thread_.join();
  }
  return seen_;
}

void BoxCatcher::watch() {
  const DWORD process = GetCurrentProcessId();
  // The wait is both the stop signal and the 5 ms pause between searches.
  while (WaitForSingleObject(stop_.get(), 5) == WAIT_TIMEOUT) {
    HWND box = FindMessageBox(process);
    if (box == nullptr)
      continue;
    // Read first, since pressing OK destroys the window. PressOk then waits for it to go, which
    // keeps the next search from recording the same box twice.
    seen_.push_back(ReadMessageBox(box));
    PressOk(box);
    ++answered_;
  }
}

DialogWatcher::DialogWatcher(Close how) : how_(how) {
  thread_ = std::thread([this] { watch(); });
}

DialogWatcher::~DialogWatcher() {
  // Joins the thread, as destroying a std::thread that is still joinable would terminate the
  // program.
  Result();
}

std::optional<DialogSnapshot> DialogWatcher::Result() {
  if (thread_.joinable())
    thread_.join();
  return result_;
}

void DialogWatcher::watch() {
  HWND box = nullptr;
  // Up to 2000 tries 10 ms apart, so at least 20 seconds for a box to appear; after that the
  // result stays empty.
  for (int tries = 0; tries < 2000 && box == nullptr; ++tries) {
    box = FindMessageBox(GetCurrentProcessId());
    if (box == nullptr)
      Sleep(10);
  }
  if (box == nullptr)
    return;
  Sleep(50); // let it finish placing and filling itself
  DialogSnapshot snapshot;
  static_cast<SeenBox &>(snapshot) = ReadMessageBox(box);
  GetWindowRect(box, &snapshot.rect);
  if (HWND owner = GetWindow(box, GW_OWNER))
    snapshot.ownerEnabled = IsWindowEnabled(owner);
  // Tells whether the box blocks the rest of the program: true if some other shown window still
  // accepts input.
  snapshot.otherWindowsEnabled = FindShownWindow(GetCurrentProcessId(), [box](HWND window) {
                                   return window != box && IsWindowEnabled(window);
                                 }) != nullptr;

  switch (how_) {
  case Close::Ok:
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(okButton(box)));
    break;
  case Close::Escape:
    // Keystrokes go to a button, as they would with the focus there, and the dialog's message loop
    // acts on Escape. With no button nothing is posted, and the wait below runs out.
    if (HWND button = okButton(box)) {
      PostMessageW(button, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
      PostMessageW(button, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    }
    break;
  case Close::CloseBox:
    PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    break;
  }
  // Records whether the requested way alone closed the box; the fallback OK below does not change
  // it.
  snapshot.closedAsAsked = waitGone(box, 5000);
  if (!snapshot.closedAsAsked) // don't leave the test hanging in the box
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  result_ = snapshot;
}
