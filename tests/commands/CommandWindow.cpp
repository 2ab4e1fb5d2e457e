/*
 * Clicks travel through the real message queue on the test's own thread, and the boxes they open
 * come back as a list. ClickQuietly and ClickForBox judge that list's length, and the Expect
 * functions then compare the parts of one box. SetUp has to run first, since it creates the form
 * whose controls are clicked.
 */
#include "CommandWindow.h"

#include "MessageBoxes.h"
#include "MessagePump.h"
#include "forms/Application.h"
#include "forms/Button.h"

#include <regex>

void CommandWindow::SetUp() {
  Application.Initialize(); // as the program starts: the user's number format is read
  form = std::make_unique<TForm6>();
  form->Show(SW_SHOWNORMAL);
  SetForegroundWindow(form->Handle());
  PumpPending();
}

void CommandWindow::TearDown() {
  form.reset();
  PumpPending();
}

std::vector<SeenBox> CommandWindow::Click(TControl *control) {
  HWND window = control->Handle();
  // Constructed before the click is handled: a box's own loop would otherwise keep ProcessMessages
  // from returning.
  BoxCatcher catcher;
  if (dynamic_cast<TButton *>(control) != nullptr) {
    PostMessageW(window, BM_CLICK, 0, 0);
  } else {
    RECT client;
    GetClientRect(window, &client);
    // Mouse messages carry client coordinates, so a 40 by 20 control is hit at (20, 10).
    const LPARAM centre = MAKELPARAM(client.right / 2, client.bottom / 2);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    PostMessageW(window, WM_LBUTTONUP, 0, centre);
  }
  // The posted click is waiting in the queue: this handles it, and any box
  // it opens runs its own loop until the catcher presses OK.
  Application.ProcessMessages();
  return catcher.Stop();
}

void CommandWindow::ClickQuietly(TControl *control) {
  const std::vector<SeenBox> boxes = Click(control);
  for (const SeenBox &box : boxes)
    ADD_FAILURE() << "unexpected box: "
                  << testing::PrintToString(box.texts.empty() ? std::wstring() : box.texts[0]);
}

SeenBox CommandWindow::ClickForBox(TControl *control) {
  const std::vector<SeenBox> boxes = Click(control);
  EXPECT_EQ(boxes.size(), 1u) << "boxes opened by the click on "
                              << testing::PrintToString(control->Name);
  // The failed EXPECT above does not stop the test. With no box, the empty SeenBox fails the
  // caller's text check, where front() would be undefined; with two, the first is returned.
  return boxes.empty() ? SeenBox{} : boxes.front();
}

void CommandWindow::EnterOperands(const std::wstring &a, const std::wstring &b) {
  form->ebA->SetText(a);
  form->ebB->SetText(b);
}

void ExpectMessageBox(const SeenBox &box, const std::wstring &text) {
  EXPECT_EQ(box.title, Application.Title);
  EXPECT_EQ(box.texts, std::vector<std::wstring>{text});
  EXPECT_EQ(box.icon, nullptr);
  EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"OK"});
  EXPECT_EQ(box.defaultButtonId, IDOK);
}

void ExpectErrorBoxMatching(const SeenBox &box, const std::wstring &pattern) {
  EXPECT_EQ(box.title, Application.Title);
  // Guards texts[0] below; a failure leaves only this function, and the calling test runs on.
  ASSERT_EQ(box.texts.size(), 1u);
  // regex_match must cover the whole text, so a pattern for just part of the report fails.
  EXPECT_TRUE(std::regex_match(box.texts[0], std::wregex(pattern)))
      << testing::PrintToString(box.texts[0]) << " does not match "
      << testing::PrintToString(pattern);
  // System icons are shared, so loading the icon again gives a handle that can be compared.
  EXPECT_EQ(box.icon, LoadIconW(nullptr, IDI_ERROR));
  EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"OK"});
}

void ExpectErrorBox(const SeenBox &box, const std::wstring &text) {
  EXPECT_EQ(box.title, Application.Title);
  EXPECT_EQ(box.texts, std::vector<std::wstring>{text});
  EXPECT_EQ(box.icon, LoadIconW(nullptr, IDI_ERROR));
  EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"OK"});
}
