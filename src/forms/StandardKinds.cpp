#include "Button.h"
#include "Edit.h"
#include "Label.h"
#include "LayoutBindings.h"
#include "Panel.h"

void AddStandardKinds(TLayoutBindings &bindings) {
  bindings.Kind<TLabel>(L"TLabel")
      .Kind<TButton>(L"TButton")
      .Kind<TEdit>(L"TEdit")
      .Kind<TPanel>(L"TPanel");
}
