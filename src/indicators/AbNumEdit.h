#pragma once
// A numeric edit box without buttons; it starts at 0, shown as "0". A screen
// reader hears editable text.
#include "NumberBox.h"

class TAbNumEdit : public TNumberBox {
public:
  TAbNumEdit();

protected:
  long AccessibleRole() const override { return ROLE_SYSTEM_TEXT; }
};
