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

// Each control's field, written once: FIELD(kind, name), in the order the
// form declares them. The list declares the fields and binds each to the
// control of the same name in the stored layout; a unit test checks that the
// layout has exactly these controls, of these kinds.
#define TFORM6_FIELDS(FIELD)                                                                       \
  FIELD(TButton, btnVersion)                                                                       \
  FIELD(TPanel, Panel1)                                                                            \
  FIELD(TAbLED, ledResult)                                                                         \
  FIELD(TButton, btnAND)                                                                           \
  FIELD(TAbLED, ledB)                                                                              \
  FIELD(TAbLED, ledA)                                                                              \
  FIELD(TPanel, Panel2)                                                                            \
  FIELD(TEdit, ebResult)                                                                           \
  FIELD(TEdit, ebB)                                                                                \
  FIELD(TEdit, ebA)                                                                                \
  FIELD(TButton, btnAddDouble)                                                                     \
  FIELD(TPanel, Panel3)                                                                            \
  FIELD(TButton, btnReturnTwoStrings)                                                              \
  FIELD(TLabel, lblString1)                                                                        \
  FIELD(TLabel, lblString2)                                                                        \
  FIELD(TPanel, Panel4)                                                                            \
  FIELD(TButton, AddIntegers)                                                                      \
  FIELD(TAbNumSpin, nsInt2)                                                                        \
  FIELD(TAbNumSpin, nsInt1)                                                                        \
  FIELD(TAbNumEdit, neResult)                                                                      \
  FIELD(TButton, btnMultiplyDoubles)                                                               \
  FIELD(TButton, btnGetAzimuth)                                                                    \
  FIELD(TLabel, lblGetAzimuth)

// Each click handler, written once: HANDLER(name), in the order the form
// declares them. The list declares the methods and binds each under its own
// name; a handler left undefined does not link, and the same unit test checks
// that the layout's OnClick names are exactly these.
#define TFORM6_HANDLERS(HANDLER)                                                                   \
  HANDLER(btnAddDoubleClick)                                                                       \
  HANDLER(AddIntegersClick)                                                                        \
  HANDLER(btnANDClick)                                                                             \
  HANDLER(btnReturnTwoStringsClick)                                                                \
  HANDLER(btnVersionClick)                                                                         \
  HANDLER(ledAClick)                                                                               \
  HANDLER(ledBClick)                                                                               \
  HANDLER(btnMultiplyDoublesClick)                                                                 \
  HANDLER(btnGetAzimuthClick)

class TForm6 : public TForm {
public:
  TForm6();

#define TFORM6_DECLARE_FIELD(Kind, name) Kind *name = nullptr;
  TFORM6_FIELDS(TFORM6_DECLARE_FIELD)
#undef TFORM6_DECLARE_FIELD

#define TFORM6_DECLARE_HANDLER(name) void name(TObject *Sender);
  TFORM6_HANDLERS(TFORM6_DECLARE_HANDLER)
#undef TFORM6_DECLARE_HANDLER

private:
  TLayoutBindings Bindings();
};

// The one instance, created at start-up and owned by the application object.
// Set before its constructor runs: kept as the design asks, though nothing reads it then.
extern TForm6 *Form6;

// TForm6's stored layout (uTessarinTest.layout, built into the program).
std::string_view TForm6Layout();

// The names the two lists above declare, in their order, and each field's kind.
struct TForm6FieldName {
  std::wstring_view kind;
  std::wstring_view name;
};
#define TFORM6_FIELD_NAME(Kind, name) TForm6FieldName{L"" #Kind, L"" #name},
inline constexpr TForm6FieldName TForm6FieldNames[] = {TFORM6_FIELDS(TFORM6_FIELD_NAME)};
#undef TFORM6_FIELD_NAME
#define TFORM6_HANDLER_NAME(name) std::wstring_view{L"" #name},
inline constexpr std::wstring_view TForm6HandlerNames[] = {TFORM6_HANDLERS(TFORM6_HANDLER_NAME)};
#undef TFORM6_HANDLER_NAME
