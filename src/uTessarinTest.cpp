#include "uTessarinTest.h"

#include "forms/Application.h"
#include "indicators/ControlErrors.h"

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

void TForm6::btnAddDoubleClick(TObject * /*Sender*/) {}

void TForm6::AddIntegersClick(TObject * /*Sender*/) {}

void TForm6::btnANDClick(TObject * /*Sender*/) {}

void TForm6::btnReturnTwoStringsClick(TObject * /*Sender*/) {}

void TForm6::btnVersionClick(TObject * /*Sender*/) {}

void TForm6::ledAClick(TObject * /*Sender*/) {
  ledA->SetChecked(!ledA->Checked());
}

void TForm6::ledBClick(TObject * /*Sender*/) {
  ledB->SetChecked(!ledB->Checked());
}

void TForm6::btnMultiplyDoublesClick(TObject * /*Sender*/) {}

void TForm6::btnGetAzimuthClick(TObject * /*Sender*/) {}
