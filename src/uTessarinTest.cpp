#include "uTessarinTest.h"

#include "TessarinLibrary.h"
#include "conversions/Conversions.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "indicators/ControlErrors.h"

#include <cstdint>

TForm6 *Form6 = nullptr;

TForm6::TForm6() {
  // Errors raised while an indicator handles a message (its click handler)
  // reach the same report as the standard controls'.
  indicators::SetControlErrorHandler(
      [](std::exception_ptr error) { Application.HandleException(error); });
  LoadLayout(TForm6Layout(), Bindings());
}

TLayoutBindings TForm6::Bindings() {
  TLayoutBindings bindings;
  AddStandardKinds(bindings);
  bindings.Kind<TAbLED>(L"TAbLED").Kind<TAbNumSpin>(L"TAbNumSpin").Kind<TAbNumEdit>(L"TAbNumEdit");
  bindings.Field(L"btnVersion", btnVersion)
      .Field(L"Panel1", Panel1)
      .Field(L"ledResult", ledResult)
      .Field(L"btnAND", btnAND)
      .Field(L"ledB", ledB)
      .Field(L"ledA", ledA)
      .Field(L"Panel2", Panel2)
      .Field(L"ebResult", ebResult)
      .Field(L"ebB", ebB)
      .Field(L"ebA", ebA)
      .Field(L"btnAddDouble", btnAddDouble)
      .Field(L"Panel3", Panel3)
      .Field(L"btnReturnTwoStrings", btnReturnTwoStrings)
      .Field(L"lblString1", lblString1)
      .Field(L"lblString2", lblString2)
      .Field(L"Panel4", Panel4)
      .Field(L"AddIntegers", AddIntegers)
      .Field(L"nsInt2", nsInt2)
      .Field(L"nsInt1", nsInt1)
      .Field(L"neResult", neResult)
      .Field(L"btnMultiplyDoubles", btnMultiplyDoubles)
      .Field(L"btnGetAzimuth", btnGetAzimuth)
      .Field(L"lblGetAzimuth", lblGetAzimuth);
  bindings.Handler(L"btnAddDoubleClick", this, &TForm6::btnAddDoubleClick)
      .Handler(L"AddIntegersClick", this, &TForm6::AddIntegersClick)
      .Handler(L"btnANDClick", this, &TForm6::btnANDClick)
      .Handler(L"btnReturnTwoStringsClick", this, &TForm6::btnReturnTwoStringsClick)
      .Handler(L"btnVersionClick", this, &TForm6::btnVersionClick)
      .Handler(L"ledAClick", this, &TForm6::ledAClick)
      .Handler(L"ledBClick", this, &TForm6::ledBClick)
      .Handler(L"btnMultiplyDoublesClick", this, &TForm6::btnMultiplyDoublesClick)
      .Handler(L"btnGetAzimuthClick", this, &TForm6::btnGetAzimuthClick);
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
