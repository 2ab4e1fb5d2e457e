#include "ErrorReport.h"

std::wstring ErrorReportText(const std::wstring &message) {
  if (message.empty() || message.back() <= L'.')
    return message;
  return message + L'.';
}

void ShowErrorReport(HWND owner, const std::wstring &title, const std::wstring &message) {
  // With no active window, keep the whole program from taking input instead.
  const UINT modality = owner != nullptr ? 0 : MB_TASKMODAL;
  MessageBoxW(owner, ErrorReportText(message).c_str(), title.c_str(),
              MB_OK | MB_ICONERROR | modality);
}
