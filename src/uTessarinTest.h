#pragma once
// The test window: its controls, in the order the form declares them, and
// the click handlers its stored layout binds them to.
#include "forms/Button.h"
#include "forms/Edit.h"
#include "forms/Form.h"
#include "forms/Label.h"
#include "forms/Panel.h"
#include "indicators/AbLED.h"
#include "indicators/AbNumEdit.h"
#include "indicators/AbNumSpin.h"

#include <string_view>

class TForm6 : public TForm {
public:
  TForm6();

  TButton *btnVersion = nullptr;
  TPanel *Panel1 = nullptr;
  TAbLED *ledResult = nullptr;
  TButton *btnAND = nullptr;
  TAbLED *ledB = nullptr;
  TAbLED *ledA = nullptr;
  TPanel *Panel2 = nullptr;
  TEdit *ebResult = nullptr;
  TEdit *ebB = nullptr;
  TEdit *ebA = nullptr;
  TButton *btnAddDouble = nullptr;
  TPanel *Panel3 = nullptr;
  TButton *btnReturnTwoStrings = nullptr;
  TLabel *lblString1 = nullptr;
  TLabel *lblString2 = nullptr;
  TPanel *Panel4 = nullptr;
  TButton *AddIntegers = nullptr;
  TAbNumSpin *nsInt2 = nullptr;
  TAbNumSpin *nsInt1 = nullptr;
  TAbNumEdit *neResult = nullptr;
  TButton *btnMultiplyDoubles = nullptr;
  TButton *btnGetAzimuth = nullptr;
  TLabel *lblGetAzimuth = nullptr;

  void btnAddDoubleClick(TObject *Sender);
  void AddIntegersClick(TObject *Sender);
  void btnANDClick(TObject *Sender);
  void btnReturnTwoStringsClick(TObject *Sender);
  void btnVersionClick(TObject *Sender);
  void ledAClick(TObject *Sender);
  void ledBClick(TObject *Sender);
  void btnMultiplyDoublesClick(TObject *Sender);
  void btnGetAzimuthClick(TObject *Sender);

private:
  TLayoutBindings Bindings();
};

// The one instance, created at start-up and owned by the application object.
// Set before its constructor runs: kept as the design asks, though nothing reads it then.
extern TForm6 *Form6;

// TForm6's stored layout (uTessarinTest.layout, built into the program).
std::string_view TForm6Layout();
