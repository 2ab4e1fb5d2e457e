// The test window as the plainest Win32 program would make it: the same 26
// child windows at the same places (at 96 pixels per inch), system classes
// wherever the program has its own, no stored layout, no scaling, no
// handlers. The start-up benchmark sets the program against it to tell the
// cost of the window's controls on this system from the program's own.
#include <windows.h>

#include <commctrl.h>

#include <iterator>

namespace {

constexpr wchar_t PanelClass[] = L"BarePanel";
constexpr wchar_t BoxClass[] = L"BareNumberBox";

struct Child {
  const wchar_t *windowClass;
  int parent; // index of an earlier entry, or -1 for the window itself
  int left, top, width, height;
  const wchar_t *text;
  DWORD style;
  DWORD exStyle;
};

constexpr DWORD Label = SS_LEFT | SS_NOPREFIX;
constexpr DWORD Push = WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD Entry = WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
constexpr DWORD Container = WS_CLIPCHILDREN;

// In the program's creation order; a number box is a box with an edit inside.
constexpr Child Children[] = {
    {L"STATIC", -1, 120, 45, 65, 13, L"lblGetAzimuth", Label, 0},
    {L"BUTTON", -1, 377, 232, 72, 25, L"btnVersion", Push, 0},
    {PanelClass, -1, 354, 364, 289, 90, L" ", Container, 0}, // 2: Panel1
    {L"STATIC", 2, 194, 17, 73, 33, L"Led Result", Label, 0},
    {L"STATIC", 2, 18, 41, 73, 33, L"LED B", Label, 0},
    {L"STATIC", 2, 18, 2, 73, 33, L"LED A", Label, 0},
    {L"BUTTON", 2, 97, 25, 75, 25, L"btnAND", Push, 0},
    {PanelClass, -1, 329, 94, 298, 132, L" ", Container, 0}, // 7: Panel2
    {L"EDIT", 7, 168, 45, 121, 21, L" ", Entry, WS_EX_CLIENTEDGE},
    {L"EDIT", 7, 168, 16, 121, 21, L"456.789", Entry, WS_EX_CLIENTEDGE},
    {L"EDIT", 7, 24, 16, 121, 21, L"123.456", Entry, WS_EX_CLIENTEDGE},
    {L"BUTTON", 7, 24, 43, 75, 25, L"Add Doubles", Push, 0},
    {L"BUTTON", 7, 24, 73, 99, 25, L" Multiply Doubles", Push, 0},
    {PanelClass, -1, 457, 8, 145, 80, L" ", Container, 0}, // 13: Panel3
    {L"STATIC", 13, 15, 37, 34, 13, L"String1", Label, 0},
    {L"STATIC", 13, 15, 56, 34, 13, L"String2", Label, 0},
    {L"BUTTON", 13, 8, 6, 121, 25, L"Return Two Strings", Push, 0},
    {PanelClass, -1, 377, 271, 250, 87, L" ", Container, 0}, // 17: Panel4
    {L"BUTTON", 17, 94, 23, 75, 25, L"Add Integers", Push, 0},
    {BoxClass, 17, 7, 38, 65, 22, L"", Container, WS_EX_CLIENTEDGE}, // 19: nsInt2
    {L"EDIT", 19, 0, 0, 48, 18, L"13", Entry, 0},
    {BoxClass, 17, 7, 10, 65, 22, L"", Container, WS_EX_CLIENTEDGE}, // 21: nsInt1
    {L"EDIT", 21, 0, 0, 48, 18, L"11", Entry, 0},
    {BoxClass, 17, 175, 24, 65, 21, L"", Container, WS_EX_CLIENTEDGE}, // 23: neResult
    {L"EDIT", 23, 0, 0, 61, 17, L"0", Entry, 0},
    {L"BUTTON", -1, 32, 40, 75, 25, L" Get Azimuth", Push, 0},
};

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void registerClass(HINSTANCE instance, const wchar_t *name, WNDPROC procedure, HBRUSH background) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the arrow
  windowClass.hbrBackground = background;
  windowClass.lpszClassName = name;
  RegisterClassExW(&windowClass);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  registerClass(instance, L"BareControls", windowProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  const HBRUSH moneyGreen = CreateSolidBrush(RGB(192, 220, 192));
  registerClass(instance, PanelClass, DefWindowProcW, moneyGreen);
  registerClass(instance, BoxClass, DefWindowProcW, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  const HFONT font =
      CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma");
  HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, L"BareControls", L"Form6",
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                                667, 521, nullptr, nullptr, instance, nullptr);
  HWND created[std::size(Children)] = {};
  for (std::size_t i = 0; i < std::size(Children); ++i) {
    const Child &child = Children[i];
    HWND parent = child.parent < 0 ? window : created[child.parent];
    created[i] = CreateWindowExW(child.exStyle, child.windowClass, child.text,
                                 WS_CHILD | WS_VISIBLE | child.style, child.left, child.top,
                                 child.width, child.height, parent, nullptr, instance, nullptr);
    SendMessageW(created[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageW(window, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  DeleteObject(font);
  DeleteObject(moneyGreen);
  return 0;
}
