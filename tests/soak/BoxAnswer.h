#pragma once
// Answering the program's modal message boxes during a long run, so that
// every click returns. Two ways:
//   - RealBoxCloser: the system's box appears as usual and is closed at once
//     (a hook on this thread sees it set up and posts it the OK command);
//   - MessageBoxAnswerer: MessageBoxW itself answers OK at once, replaced in
//     this program's import table, so no box window is made; everything the
//     program does up to that call still runs.
// Either records what the boxes said.
#include "NotCopyable.h"

#include <windows.h>

#include <string>

struct BoxLog {
  int shown = 0;
  std::wstring lastText;
  std::wstring lastTitle;
};

class RealBoxCloser : NotCopyable {
public:
  RealBoxCloser();
  ~RealBoxCloser();
  const BoxLog &Log() const { return log_; }

private:
  static LRESULT CALLBACK hook(int code, WPARAM wParam, LPARAM lParam);
  HHOOK hook_ = nullptr;
  BoxLog log_;
};

class MessageBoxAnswerer : NotCopyable {
public:
  MessageBoxAnswerer();
  ~MessageBoxAnswerer();
  const BoxLog &Log() const { return log_; }

private:
  static int WINAPI answer(HWND owner, const wchar_t *text, const wchar_t *title, UINT type);
  void **slot_ = nullptr;
  void *original_ = nullptr;
  BoxLog log_;
};
