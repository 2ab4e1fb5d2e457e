#pragma once
// The default error report: a system message box with the application's
// title, the error icon, one OK button and the error's message.
#include <windows.h>

#include <string>

// The message as the report shows it: a period added unless the message is
// empty or already ends in a character at or below ".".
std::wstring ErrorReportText(const std::wstring &message);

void ShowErrorReport(HWND owner, const std::wstring &title, const std::wstring &message);
