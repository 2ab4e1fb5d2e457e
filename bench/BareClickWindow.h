#pragma once
// The floor of the click figures: the same three commands as plain Win32
// code, with nothing between the system's controls and the library. One
// window holds two operand edits and a result edit, two labels, an azimuth
// label and three buttons; each button's WM_COMMAND loads rotor.dll, looks
// its entry up, calls it and writes the result with SetWindowTextW.
#include <windows.h>

#include <string>

class BareClickWindow {
public:
  BareClickWindow();
  ~BareClickWindow();
  BareClickWindow(const BareClickWindow &) = delete;
  BareClickWindow &operator=(const BareClickWindow &) = delete;

  HWND Window() const { return window_; }
  HWND AddButton() const { return child(AddId); }
  HWND StringsButton() const { return child(StringsId); }
  HWND AzimuthButton() const { return child(AzimuthId); }
  HWND Result() const { return child(ResultId); }
  HWND String1() const { return child(String1Id); }
  HWND String2() const { return child(String2Id); }
  HWND Azimuth() const { return child(AzimuthTextId); }

  // Handles every waiting message of this thread with the plainest loop.
  static void Pump();

private:
  enum : int {
    AId = 10,
    BId,
    ResultId,
    AddId,
    StringsId,
    String1Id,
    String2Id,
    AzimuthId,
    AzimuthTextId
  };

  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HWND child(int id) const { return GetDlgItem(window_, id); }
  void addChild(const wchar_t *windowClass, const wchar_t *text, DWORD style, DWORD exStyle,
                RECT place, int id);
  void onAdd();
  void onStrings();
  void onAzimuth();

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
};

// The text of a window.
std::wstring TextOf(HWND window);
