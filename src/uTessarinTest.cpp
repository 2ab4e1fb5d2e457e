#include "uTessarinTest.h"

#include "TessarinLibrary.h"
#include "conversions/Conversions.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"

#include <cstdint>

TForm6 *Form6 = nullptr;

TForm6::TForm6() {
  LoadLayout(TForm6Layout(), Bindings());
}

TLayoutBindings TForm6::Bindings() {
  TLayoutBindings bindings;
  AddStandardKinds(bindings);
  bindings.Kind<TAbLED>(L"TAbLED").Kind<TAbNumSpin>(L"TAbNumSpin").Kind<TAbNumEdit>(L"TAbNumEdit");
  bindings.LAYOUT_FIELD(btnVersion)
      .LAYOUT_FIELD(Panel1)
      .LAYOUT_FIELD(ledResult)
      .LAYOUT_FIELD(btnAND)
      .LAYOUT_FIELD(ledB)
      .LAYOUT_FIELD(ledA)
      .LAYOUT_FIELD(Panel2)
      .LAYOUT_FIELD(ebResult)
      .LAYOUT_FIELD(ebB)
      .LAYOUT_FIELD(ebA)
      .LAYOUT_FIELD(btnAddDouble)
      .LAYOUT_FIELD(Panel3)
      .LAYOUT_FIELD(btnReturnTwoStrings)
      .LAYOUT_FIELD(lblString1)
      .LAYOUT_FIELD(lblString2)
      .LAYOUT_FIELD(Panel4)
      .LAYOUT_FIELD(AddIntegers)
      .LAYOUT_FIELD(nsInt2)
      .LAYOUT_FIELD(nsInt1)
      .LAYOUT_FIELD(neResult)
      .LAYOUT_FIELD(btnMultiplyDoubles)
      .LAYOUT_FIELD(btnGetAzimuth)
      .LAYOUT_FIELD(lblGetAzimuth);
  bindings.LAYOUT_HANDLER(TForm6, btnAddDoubleClick)
      .LAYOUT_HANDLER(TForm6, AddIntegersClick)
      .LAYOUT_HANDLER(TForm6, btnANDClick)
      .LAYOUT_HANDLER(TForm6, btnReturnTwoStringsClick)
      .LAYOUT_HANDLER(TForm6, btnVersionClick)
      .LAYOUT_HANDLER(TForm6, ledAClick)
      .LAYOUT_HANDLER(TForm6, ledBClick)
      .LAYOUT_HANDLER(TForm6, btnMultiplyDoublesClick)
      .LAYOUT_HANDLER(TForm6, btnGetAzimuthClick);
  return bindings;
}

// A text that does not convert raises here, before the library is called;
// ebA is always converted first, so a bad ebA is the one reported.
void TForm6::btnAddDoubleClick(TObject * /*Sender*/) {
  const double a = StrToDouble(ebA->Text());
  const double b = StrToDouble(ebB->Text());
  const double Ans = AddDouble(a, b);
  ebResult->SetText(FloatToStr(Ans));
}

void TForm6::AddIntegersClick(TObject * /*Sender*/) {
  const std::int32_t Int1 = nsInt1->ValueAsInt();
  const std::int32_t int2 = nsInt2->ValueAsInt();
  // Summed in 64 bits, so no pair of int values overflows; a double holds
  // every such sum exactly.
  neResult->SetValue(static_cast<double>(std::int64_t{Int1} + int2));
}

void TForm6::btnANDClick(TObject * /*Sender*/) {
  const bool res = ANDER(ledA->Checked(), ledB->Checked());
  ledResult->SetChecked(res);
}

void TForm6::btnReturnTwoStringsClick(TObject * /*Sender*/) {
  // Zero-filled: when no library fills them, each caption only gains ": ".
  TextBuffer buf1{};
  TextBuffer buf2{};
  ReturnTwoStrings(buf1, buf2);
  lblString1->SetCaption(lblString1->Caption() + L": " + BufferToText(buf1));
  lblString2->SetCaption(lblString2->Caption() + L": " + BufferToText(buf2));
}

void TForm6::btnVersionClick(TObject * /*Sender*/) {
  TextBuffer buf1{};
  std::int32_t numChar = 0;
  if (Version(buf1, numChar))
    ShowMessage(L"Version: " + BufferToText(buf1) + L" and numChar = " + IntToStr(numChar));
  else
    ShowMessage(L"Failure");
}

void TForm6::ledAClick(TObject * /*Sender*/) {
  ledA->SetChecked(!ledA->Checked());
}

void TForm6::ledBClick(TObject * /*Sender*/) {
  ledB->SetChecked(!ledB->Checked());
}

void TForm6::btnMultiplyDoublesClick(TObject * /*Sender*/) {
  const double a = StrToDouble(ebA->Text());
  const double b = StrToDouble(ebB->Text());
  const double Ans = Multiply(a, b);
  ebResult->SetText(FloatToStr(Ans));
}

void TForm6::btnGetAzimuthClick(TObject * /*Sender*/) {
  lblGetAzimuth->SetCaption(IntToStr(getAzimuth()));
}
