#include "ApplicationTitle.h"

#include <windows.h>

std::wstring TitleFromExePath(std::wstring_view path) {
  if (const std::size_t separator = path.find_last_of(L"\\/:");
      separator != std::wstring_view::npos)
    path.remove_prefix(separator + 1);
  std::wstring title(path.substr(0, path.find(L'.')));
  if (title.size() > 1)
    CharLowerBuffW(title.data() + 1, static_cast<DWORD>(title.size() - 1));
  return title;
}

std::wstring ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0)
      return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}
