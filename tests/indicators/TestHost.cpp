#include "TestHost.h"

#include "forms/Application.h"

#include <stdexcept>

namespace {
constexpr wchar_t HostClass[] = L"IndicatorTestHost";

void RegisterHostClass(WNDPROC procedure) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(GetModuleHandleW(nullptr), HostClass, &existing))
    return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = HostClass;
  if (RegisterClassExW(&windowClass) == 0)
    throw std::runtime_error("cannot register the test host class");
}
} // namespace

TestHost::TestHost(int dpi) : dpi_(dpi) {
  RegisterHostClass(&TestHost::WindowProc);
  font_.reset(CreateFontW(-MulDiv(11, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                          DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                          DEFAULT_PITCH, L"Tahoma"));
  window_ = CreateWindowExW(0, HostClass, L"Indicator tests", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50,
                            50, MulDiv(400, dpi, 96), MulDiv(200, dpi, 96), nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (window_ == nullptr)
    throw std::runtime_error("cannot create the test host");
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  focusEdit_ =
      CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                      MulDiv(300, dpi, 96), MulDiv(120, dpi, 96), MulDiv(80, dpi, 96),
                      MulDiv(21, dpi, 96), window_, nullptr, GetModuleHandleW(nullptr), nullptr);
  SetForegroundWindow(window_);
  SetFocus(focusEdit_);
  PumpPending();
}

TestHost::~TestHost() {
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

void TestHost::Place(TControl &control, int left, int top, int width, int height) {
  control.Left = left;
  control.Top = top;
  control.Width = width;
  control.Height = height;
  control.CreateHandle(window_, dpi_);
  control.SetFont(font_.get());
  UpdateWindow(window_);
}

LRESULT CALLBACK TestHost::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *host = reinterpret_cast<TestHost *>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (host != nullptr && message == WM_CTLCOLORSTATIC) {
    SetBkColor(reinterpret_cast<HDC>(wParam), PanelGreen);
    return reinterpret_cast<LRESULT>(host->green_.get());
  }
  if (message == WM_COMMAND && lParam != 0) {
    if (TControl *child = TControl::FromHandle(reinterpret_cast<HWND>(lParam)))
      child->Notify(HIWORD(wParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

RecordedControlErrors::RecordedControlErrors() {
  Application.OnException = [this](std::exception_ptr e) { errors.push_back(e); };
}

RecordedControlErrors::~RecordedControlErrors() {
  Application.OnException = nullptr;
}

void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void PumpFor(DWORD milliseconds) {
  const ULONGLONG end = GetTickCount64() + milliseconds;
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    PumpPending();
  }
}

bool PumpUntil(const std::function<bool()> &done, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (!done()) {
    const ULONGLONG now = GetTickCount64();
    if (now >= end)
      return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    PumpPending();
  }
  return true;
}

ClientSnapshot::ClientSnapshot(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  width_ = client.right;
  height_ = client.bottom;
  WindowDC screen(window);
  MemoryDC memory(screen.Get());
  BitmapHandle bitmap(CreateCompatibleBitmap(screen.Get(), width_, height_));
  SelectedObject select(memory.Get(), bitmap.get());
  SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory.Get()),
               PRF_CLIENT | PRF_ERASEBKGND);
  pixels_.reserve(static_cast<size_t>(width_ * height_));
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      pixels_.push_back(GetPixel(memory.Get(), x, y));
}

COLORREF ClientSnapshot::At(int x, int y) const {
  return pixels_.at(static_cast<size_t>(y * width_ + x));
}

void SendMouse(HWND window, UINT message, POINT at, WPARAM keys) {
  SendMessageW(window, message, keys, MAKELPARAM(at.x, at.y));
}

POINT CentreOf(const RECT &r) {
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

int CountGdiObjects() {
  if (const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); reported > 0)
    return static_cast<int>(reported);
  // Wine accepts a handle's table index alone (upper word 0) as the handle.
  int count = 0;
  for (ULONG_PTR index = 1; index < 0x10000; ++index)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0)
      ++count;
  return count;
}
