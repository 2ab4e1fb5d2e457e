/*
 * Builds the shared number box, handing it this control's own name.
 */
#include "AbNumEdit.h"

TAbNumEdit::TAbNumEdit() : TNumberBox(L"TAbNumEdit") {}
