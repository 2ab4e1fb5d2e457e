#pragma once
// A numeric edit box without buttons; it starts at 0, shown as "0".
#include "NumberBox.h"

class TAbNumEdit : public TNumberBox {
public:
  TAbNumEdit();
};
