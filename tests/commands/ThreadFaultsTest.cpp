// Faults on threads the library started (during a call, at load, after the
// call returned, with a filter of the library's own): each is named in an
// error box on the window's thread, only that thread ends, and the window
// and the next click go on working.
#include "AddressDigits.h"
#include "CommandWindow.h"
#include "MessagePump.h"
#include "RotorFixture.h"
#include "watch/ThreadFaultNotice.h"

#include <optional>

namespace {

class LibraryThreadFaults : public CommandWindow {
protected:
  void SetUp() override {
    CommandWindow::SetUp();
    notice.emplace(); // as the program installs it
  }
  void TearDown() override {
    notice.reset();
    CommandWindow::TearDown();
  }

  // The boxes a click opens, and those its library's threads open after it
  // returned, until there is one at least (a thread faults 200 ms later).
  std::vector<SeenBox> ClickAndAwaitBox(TControl *control) {
    std::vector<SeenBox> boxes = Click(control);
    if (boxes.empty()) {
      BoxCatcher catcher;
      EXPECT_TRUE(PumpUntil([&catcher] { return catcher.Answered() > 0; }, 20000)) << "no box came";
      boxes = catcher.Stop();
    }
    return boxes;
  }

  std::optional<ThreadFaultNotice> notice;
};

// Patterns of the box's parts.
const std::wstring address = L"at address [0-9A-F]" ADDRESS_DIGITS;
const std::wstring inRotor = L" in module 'rotor\\.dll'";
const std::wstring startedInRotor = L" It started " + address + inRotor + L"\\.";
const std::wstring readOfZero = L"Access violation " + address + inRotor +
                                L"\\. Read of address 0" ADDRESS_DIGITS L"\\." + startedInRotor;
const std::wstring ownCode =
    L"Exception E0001234 " + address + inRotor + L" escaped the thread\\." + startedInRotor;
const std::wstring threadEnded =
    L" No handler took the exception: the program ended that thread, "
    L"and whatever it held \\(a lock, memory, an open file\\) may stay "
    L"held\\.";
const std::wstring ownFilter = L" The unhandled-exception filter that module 'rotor\\.dll' "
                               L"installed was called first and did not handle it\\.";

TEST_F(LibraryThreadFaults, AreNamedAndEndOnlyTheirThread) {
  // Each entry answers as it should: 1.5 + 2.25, 1.5 * 2.25.
  struct Case {
    const wchar_t *fixture;
    TButton *TForm6::*button;
    std::wstring box; // a pattern
    const wchar_t *result;
    const wchar_t *azimuth = L"271"; // what the library's getAzimuth answers
  };
  const std::wstring duringAdd = L"A thread started during the call of \"Add\" in rotor\\.dll ";
  const Case cases[] = {
      {L"thread_after_return", &TForm6::btnAddDouble,
       duringAdd + L"faulted: " + readOfZero + threadEnded, L"3.75"},
      {L"thread_during_call", &TForm6::btnAddDouble,
       duringAdd + L"faulted: " + readOfZero + threadEnded, L"3.75"},
      // Raised through the system: placed where the thread called it.
      {L"thread_during_call", &TForm6::btnMultiplyDoubles,
       L"A thread started during the call of \"Multiply\" in rotor\\.dll faulted: " + ownCode +
           threadEnded,
       L"3.375"},
      // The click loads the library, whose DllMain starts the thread.
      {L"thread_at_load", &TForm6::btnAddDouble,
       L"A thread started during the start-up of rotor\\.dll faulted: " + readOfZero + threadEnded,
       L"3.75"},
      // The same built as Microsoft's compiler builds it.
      {L"msvc_thread_fault_after_return", &TForm6::btnAddDouble,
       duringAdd + L"faulted: " + readOfZero + threadEnded, L"3.75", L"90"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.fixture)));
    ScopedRotorFixture library(c.fixture);
    EnterOperands(L"1.5", L"2.25");
    const std::vector<SeenBox> boxes = ClickAndAwaitBox(form.get()->*c.button);
    ASSERT_EQ(boxes.size(), 1u);
    ExpectErrorBoxMatching(boxes[0], c.box);
    EXPECT_EQ(form->ebResult->Text(), c.result);
    // The window goes on, and so does the library.
    EXPECT_TRUE(IsWindowEnabled(form->Handle()));
    ClickQuietly(form->btnGetAzimuth);
    EXPECT_EQ(form->lblGetAzimuth->Caption(), c.azimuth);
    form->lblGetAzimuth->SetCaption(L"lblGetAzimuth");
  }
}

// thread_own_filter: Add's filter lets the exception pass without asking the
// one it replaced, Multiply's asks it; getAzimuth answers how often they ran.
TEST_F(LibraryThreadFaults, TheLibrarysOwnFilterIsCalledFirstAndOnce) {
  ScopedRotorFixture library(L"thread_own_filter");
  const std::wstring box = L"A thread started during the call of \"(Add|Multiply)\" in rotor\\.dll "
                           L"faulted: " +
                           readOfZero + ownFilter + threadEnded;
  int calls = 0;
  for (TButton *button : {form->btnAddDouble, form->btnMultiplyDoubles, form->btnAddDouble}) {
    SCOPED_TRACE(testing::PrintToString(button->Name));
    const std::vector<SeenBox> boxes = ClickAndAwaitBox(button);
    ASSERT_EQ(boxes.size(), 1u);
    ExpectErrorBoxMatching(boxes[0], box);
    ClickQuietly(form->btnGetAzimuth);
    EXPECT_EQ(form->lblGetAzimuth->Caption(), std::to_wstring(++calls));
    form->lblGetAzimuth->SetCaption(L"lblGetAzimuth");
  }
}

} // namespace
