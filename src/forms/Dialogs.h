#pragma once
// The program's message box.
#include <string>

// Shows text in a modal box titled with the application's title, with no
// icon and one OK button (the default; Esc and the close box also dismiss
// it), centred in the work area of the monitor that holds the active
// window. The program's other windows take no input until it is closed.
void ShowMessage(const std::wstring &text);
