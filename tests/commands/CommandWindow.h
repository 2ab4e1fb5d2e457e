#pragma once
// TForm6 in this process, started as the program starts it, and clicked as a
// user clicks it: each click is posted to the control's real window and
// handled by the application's message loop, while a BoxCatcher reads and
// closes every message box the click opens.
#include "MessageBoxes.h"
#include "uTessarinTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class CommandWindow : public testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // A button click (BM_CLICK), or a left click at the centre of any other
  // control; returns once it is handled, with the boxes it opened.
  std::vector<SeenBox> Click(TControl *control);
  // The same, for a click that must open no box.
  void ClickQuietly(TControl *control);
  // The same, for a click that must open exactly one box; returns it.
  SeenBox ClickForBox(TControl *control);

  // Types both operands into ebA and ebB.
  void EnterOperands(const std::wstring &a, const std::wstring &b);

  std::unique_ptr<TForm6> form;
};

// A ShowMessage box: the application's title, the text, no icon, one OK.
void ExpectMessageBox(const SeenBox &box, const std::wstring &text);
// The default error report: the application's title, the error icon, one OK,
// and a text matching the pattern (a regular expression).
void ExpectErrorBoxMatching(const SeenBox &box, const std::wstring &pattern);
// The same for an exact text.
void ExpectErrorBox(const SeenBox &box, const std::wstring &text);
