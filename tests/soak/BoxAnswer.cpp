/*
 * Two ways of answering a modal box, both recording its text and title in a BoxLog. RealBoxCloser
 * watches window messages and posts OK to each dialog as it finishes initialising, while
 * MessageBoxAnswerer overwrites the import table pointer through which the program calls
 * MessageBoxW. Their static callbacks receive no object, so they reach the log through a
 * file-level pointer that the constructor sets and the destructor clears; each class therefore
 * serves one live instance at a time.
 */
#include "BoxAnswer.h"

#include "win32/WindowText.h"

#include <cstring>
#include <stdexcept>
#include <string_view>

namespace {

// Hook and replacement procedures get no context: the one active answerer.
RealBoxCloser *activeCloser = nullptr;
BoxLog *answeredLog = nullptr;

// MessageBoxW's text is the static control with this id.
constexpr int MessageBoxTextId = 0xFFFF;

// The slot of this program's import table through which it calls function.
void **ImportSlot(const char *library, const char *function) {
  auto *base = reinterpret_cast<BYTE *>(GetModuleHandleW(nullptr));
  const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto *entry =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
       entry->Name != 0; ++entry) {
    // The case of a library name in the import table depends on how the program was linked.
    if (_stricmp(reinterpret_cast<const char *>(base + entry->Name), library) != 0)
      continue;
    // Once loaded, FirstThunk holds addresses in place of names, so the names come from
    // OriginalFirstThunk where there is one. The two arrays run in parallel: the name at index 3
    // belongs to the slot at index 3.
    const auto *names = reinterpret_cast<const IMAGE_THUNK_DATA *>(
        base + (entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk : entry->FirstThunk));
    auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + entry->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal has no name to compare, and its value is not an offset to one.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
        continue;
      const auto *byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char *>(byName->Name), function) == 0)
        return reinterpret_cast<void **>(&slots->u1.Function);
    }
  }
  return nullptr;
}

void WriteSlot(void **slot, void *value) {
  DWORD protection = 0;
  // The import table may lie in read-only pages, so the slot is opened for the write and its
  // former protection put back.
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
  *slot = value;
  VirtualProtect(slot, sizeof *slot, protection, &protection);
}

} // namespace

RealBoxCloser::RealBoxCloser() {
  activeCloser = this;
  // This hook type runs after the window procedure has returned, so at WM_INITDIALOG the text is
  // already set.
  hook_ = SetWindowsHookExW(WH_CALLWNDPROCRET, &RealBoxCloser::hook, nullptr, GetCurrentThreadId());
  if (hook_ == nullptr)
    throw std::runtime_error("cannot watch for message boxes");
}

RealBoxCloser::~RealBoxCloser() {
  UnhookWindowsHookEx(hook_);
  activeCloser = nullptr;
}

// Seen when the box has set itself up (its text is in place) and before it
// shows; the posted command reaches it in its own message loop, once shown.
LRESULT CALLBACK RealBoxCloser::hook(int code, WPARAM wParam, LPARAM lParam) {
  const auto *call = reinterpret_cast<const CWPRETSTRUCT *>(lParam);
  if (code == HC_ACTION && call->message == WM_INITDIALOG && activeCloser != nullptr) {
    wchar_t className[16] = {};
    GetClassNameW(call->hwnd, className, 16);
    // The system's class name for dialogs, message boxes included.
    if (std::wstring_view(className) == L"#32770") {
      BoxLog &log = activeCloser->log_;
      ++log.shown;
      log.lastText = WindowText(GetDlgItem(call->hwnd, MessageBoxTextId));
      log.lastTitle = WindowText(call->hwnd);
      PostMessageW(call->hwnd, WM_COMMAND, IDOK, 0);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

MessageBoxAnswerer::MessageBoxAnswerer() : slot_(ImportSlot("user32.dll", "MessageBoxW")) {
  if (slot_ == nullptr)
    throw std::runtime_error("this program does not import MessageBoxW");
  // Saved before the overwrite, as the destructor restores the slot from it.
  original_ = *slot_;
  answeredLog = &log_;
  WriteSlot(slot_, reinterpret_cast<void *>(&MessageBoxAnswerer::answer));
}

MessageBoxAnswerer::~MessageBoxAnswerer() {
  WriteSlot(slot_, original_);
  answeredLog = nullptr;
}

int WINAPI MessageBoxAnswerer::answer(HWND, const wchar_t *text, const wchar_t *title, UINT) {
  if (answeredLog != nullptr) {
    ++answeredLog->shown;
    // MessageBoxW accepts null for either string, but a std::wstring can't be assigned from null.
    answeredLog->lastText = text != nullptr ? text : L"";
    answeredLog->lastTitle = title != nullptr ? title : L"";
  }
  return IDOK;
}
