// Shows the indicator controls on green panels at 96 and at 144 pixels per
// inch, for looking at them; closes itself after the seconds given (default 10).
#include "indicators/AbLED.h"
#include "indicators/AbNumEdit.h"
#include "indicators/AbNumSpin.h"
#include "win32/Dpi.h"
#include "win32/Gdi.h"

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr COLORREF Green = RGB(192, 220, 192);
constexpr wchar_t PanelClass[] = L"GalleryPanel";

LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Static-type child controls ask their parent for colours with this message. The colour set on
  // the device context fills behind text, and the returned brush fills the rest, so both have to
  // be the panel's green for a control to blend in.
  if (message == WM_CTLCOLORSTATIC) {
    SetBkColor(reinterpret_cast<HDC>(wParam), Green);
    return GetClassLongPtrW(window, GCLP_HBRBACKGROUND);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Closing the window and the timer with id 1 end the program the same way: the posted quit
  // message makes GetMessageW return 0. Other timers fall through to the default procedure.
  if (message == WM_DESTROY || (message == WM_TIMER && wParam == 1)) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Members are destroyed in reverse order, so the controls go before the font they were given.
// Holding them by unique_ptr keeps their addresses fixed while the vector grows, which keeps the
// references returned by Add valid.
struct Gallery {
  FontHandle font;
  std::vector<std::unique_ptr<TControl>> controls;
};

// Stores the bounds unscaled and hands the dpi over separately, so both galleries can share the
// same layout numbers. The gallery's font must be set before the first call, because it is passed
// on here.
template <class Control>
Control &Add(Gallery &gallery, HWND panel, int dpi, int left, int top, int width, int height) {
  auto control = std::make_unique<Control>();
  control->Left = left;
  control->Top = top;
  control->Width = width;
  control->Height = height;
  control->CreateHandle(panel, dpi);
  control->SetFont(gallery.font.get());
  // Taken before the move, since control is null once the vector owns the object.
  Control &placed = *control;
  gallery.controls.push_back(std::move(control));
  return placed;
}

void Populate(Gallery &gallery, HWND frame, int dpi, int x) {
  // A negative height asks for the character height without internal leading, so the text size
  // follows the dpi.
  gallery.font.reset(CreateFontW(-Scale(11, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                 DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma"));
  HWND panel = CreateWindowExW(0, PanelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, x, 10,
                               Scale(289, dpi), Scale(180, dpi), frame, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  auto &ledA = Add<TAbLED>(gallery, panel, dpi, 18, 2, 73, 33);
  ledA.SetCaption(L"LED A");
  ledA.SetChecked(true);
  Add<TAbLED>(gallery, panel, dpi, 18, 41, 73, 33).SetCaption(L"LED B");
  Add<TAbLED>(gallery, panel, dpi, 194, 17, 73, 33).SetCaption(L"Led Result");
  Add<TAbNumSpin>(gallery, panel, dpi, 7, 100, 65, 22).SetValue(11);
  Add<TAbNumSpin>(gallery, panel, dpi, 7, 128, 65, 22).SetValue(13.25);
  Add<TAbNumEdit>(gallery, panel, dpi, 175, 114, 65, 21);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const int seconds = __argc > 1 ? std::atoi(__argv[1]) : 10;
  BrushHandle green(CreateSolidBrush(Green));
  WNDCLASSEXW panelClass{};
  panelClass.cbSize = sizeof panelClass;
  panelClass.lpfnWndProc = PanelProc;
  panelClass.hInstance = instance;
  panelClass.hbrBackground = green.get();
  panelClass.lpszClassName = PanelClass;
  RegisterClassExW(&panelClass);
  // The copy keeps the structure size and the instance; the procedure, brush and name are then
  // replaced to make a separate class.
  WNDCLASSEXW frameClass = panelClass;
  frameClass.lpfnWndProc = FrameProc;
  frameClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  frameClass.lpszClassName = L"GalleryFrame";
  RegisterClassExW(&frameClass);

  // Created before Populate runs, because the panels need it as their parent.
  HWND frame = CreateWindowExW(0, L"GalleryFrame", L"Indicators at 96 and 144 dpi",
                               WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 780, 340, nullptr, nullptr,
                               instance, nullptr);
  Gallery at96, at144;
  Populate(at96, frame, 96, 10);
  // At 96 dpi the first panel spans 10 to about 299. The second is half as large again, about 433
  // wide, so from 320 it ends near 753, within the 780 wide frame.
  Populate(at144, frame, 144, 320);
  // SetTimer takes milliseconds, so 10 seconds become 10000. The id 1 must match the one FrameProc
  // tests for.
  SetTimer(frame, 1, static_cast<UINT>(seconds) * 1000, nullptr);
  MSG msg;
  // Comparing with 0 ends the loop both on the quit message, which gives 0, and on a failure,
  // which gives -1.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
