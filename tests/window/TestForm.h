#pragma once
// A small form for tests of the forms layer: a button, a label and an edit
// on the form, a panel with a button and a label inside, built from a layout
// the test gives.
#include "forms/Button.h"
#include "forms/Edit.h"
#include "forms/Form.h"
#include "forms/Label.h"
#include "forms/Panel.h"

#include <functional>
#include <string_view>

class TTestForm : public TForm {
public:
  explicit TTestForm(std::string_view layout) { LoadLayout(layout, bindings()); }

  TButton *button = nullptr;
  TLabel *label = nullptr;
  TEdit *edit = nullptr;
  TPanel *panel = nullptr;
  TButton *innerButton = nullptr;
  TLabel *innerLabel = nullptr;

  int clicks = 0;
  TObject *lastSender = nullptr;
  std::function<void()> onClick; // runs inside the click handler

  void buttonClick(TObject *sender) {
    ++clicks;
    lastSender = sender;
    if (onClick)
      onClick();
  }

private:
  TLayoutBindings bindings() {
    TLayoutBindings result;
    AddStandardKinds(result);
    result.Field(L"button", button)
        .Field(L"label", label)
        .Field(L"edit", edit)
        .Field(L"panel", panel)
        .Field(L"innerButton", innerButton)
        .Field(L"innerLabel", innerLabel)
        .Handler(L"buttonClick", this, &TTestForm::buttonClick);
    return result;
  }
};

// A layout that fills every field of TTestForm; extra lines go at its end.
inline std::string TestLayout(std::string_view extra = {}) {
  std::string layout =
      "form Test TTestForm ClientWidth=300 ClientHeight=200 Caption=\"Test\"\n"
      "control button TButton Test Left=10 Top=10 Width=75 Height=25 Caption=\"Go\" TabOrder=0 "
      "OnClick=buttonClick\n"
      "control label TLabel Test Left=10 Top=50 Width=30 Height=13 Caption=\"Label\"\n"
      "control edit TEdit Test Left=100 Top=10 Width=80 Height=21 Text=\"text\" TabOrder=1\n"
      "control panel TPanel Test Left=10 Top=80 Width=120 Height=60 Color=clMoneyGreen Caption=\" "
      "\" "
      "TabOrder=2\n"
      "control innerButton TButton panel Left=5 Top=5 Width=75 Height=25 Caption=\"In\" TabOrder=0 "
      "OnClick=buttonClick\n"
      "control innerLabel TLabel panel Left=5 Top=40 Width=20 Height=13 Caption=\"Inner\"\n";
  layout += extra;
  return layout;
}
