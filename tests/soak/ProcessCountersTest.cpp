// The counters the soak relies on see what this process creates, each kind
// on its own: under Wine every count is walked by hand, and a walk that
// missed a kind would let that kind leak unseen.
#include "ProcessCounters.h"
#include "win32/KernelHandle.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A count a kind may or may not bring along (an icon's bitmaps, say).
constexpr long Any = -1;

struct Creation {
  const char *what;
  std::function<std::function<void()>()> create; // returns what undoes it
  long gdi, user, handles;                       // how many of each it adds, or Any
  long long privateAtLeast;
};

void PrintTo(const Creation &creation, std::ostream *out) {
  *out << creation.what;
}

HWND MakeWindow(HWND parent) {
  return CreateWindowExW(0, L"STATIC", L"", parent != nullptr ? WS_CHILD : WS_OVERLAPPED, 0, 0, 10,
                         10, parent, nullptr, nullptr, nullptr);
}

constexpr std::size_t Mebibyte = 1 << 20;

const Creation Creations[] = {
    {"brush",
     [] {
       HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
       return std::function<void()>([brush] { DeleteObject(brush); });
     },
     1, 0, 0, 0},
    {"memory DC and bitmap",
     [] {
       HDC dc = CreateCompatibleDC(nullptr);
       HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
       return std::function<void()>([dc, bitmap] {
         DeleteObject(bitmap);
         DeleteDC(dc);
       });
     },
     2, 0, 0, 0},
    {"top-level window with a child",
     [] {
       HWND window = MakeWindow(nullptr);
       MakeWindow(window);
       return std::function<void()>([window] { DestroyWindow(window); });
     },
     0, 2, 0, 0},
    {"message-only window",
     [] {
       HWND window = MakeWindow(HWND_MESSAGE);
       return std::function<void()>([window] { DestroyWindow(window); });
     },
     0, 1, 0, 0},
    {"menu",
     [] {
       HMENU menu = CreatePopupMenu();
       return std::function<void()>([menu] { DestroyMenu(menu); });
     },
     0, 1, 0, 0},
    {"icon",
     [] {
       const std::vector<BYTE> and_(32, 0xFF), xor_(32, 0);
       HICON icon = CreateIcon(nullptr, 16, 16, 1, 1, and_.data(), xor_.data());
       return std::function<void()>([icon] { DestroyIcon(icon); });
     },
     Any, 1, 0, 0},
    {"event",
     [] {
       auto event = std::make_shared<KernelHandle>(CreateEventW(nullptr, FALSE, FALSE, nullptr));
       return std::function<void()>([event] { event->reset(); });
     },
     0, 0, 1, 0},
    {"mebibyte written",
     [] {
       void *block = VirtualAlloc(nullptr, Mebibyte, MEM_COMMIT, PAGE_READWRITE);
       std::memset(block, 1, Mebibyte);
       return std::function<void()>([block] { VirtualFree(block, 0, MEM_RELEASE); });
     },
     0, 0, 0, static_cast<long long>(Mebibyte)},
};

class Counters : public testing::TestWithParam<Creation> {};

void ExpectAdded(long added, long expected, const char *what) {
  if (expected != Any) {
    EXPECT_EQ(added, expected) << what;
  }
}

TEST_P(Counters, SeeExactlyWhatIsCreated) {
  // The thread's first top-level window brings a window of the system's own
  // along, which stays while any is left.
  static const HWND firstWindow = MakeWindow(nullptr);
  ASSERT_NE(firstWindow, nullptr);
  const Creation &creation = GetParam();
  const ProcessCounters before = ReadProcessCounters();
  const std::function<void()> undo = creation.create();
  const ProcessCounters during = ReadProcessCounters();
  undo();
  const ProcessCounters after = ReadProcessCounters();
  ExpectAdded(during.gdiObjects - before.gdiObjects, creation.gdi, "GDI objects");
  ExpectAdded(during.userObjects - before.userObjects, creation.user, "USER objects");
  ExpectAdded(during.kernelHandles - before.kernelHandles, creation.handles, "handles");
  EXPECT_GE(during.privateBytes - before.privateBytes, creation.privateAtLeast);
  EXPECT_EQ(after.gdiObjects, before.gdiObjects);
  EXPECT_EQ(after.userObjects, before.userObjects);
  EXPECT_EQ(after.kernelHandles, before.kernelHandles);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Counters, testing::ValuesIn(Creations),
                         [](const testing::TestParamInfo<Creation> &info) {
                           std::string name;
                           for (const char *c = info.param.what; *c != '\0'; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c)))
                               name += *c;
                           return name;
                         });

} // namespace
