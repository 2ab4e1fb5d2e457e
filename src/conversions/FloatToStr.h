#pragma once
// Number to text in the user's number format: at most 15 significant digits,
// the last rounded half away from zero from the value's exact decimal
// expansion, trailing zeros dropped, no digit groups. Rounded magnitudes from
// 1E-4 up to below 1E15 are written plainly ("0.0001", "580.245"); all others
// as one digit, the separator and further digits if any, "E", "-" for a
// negative exponent and the exponent ("1E15", "1.5E-7"). Infinities are "INF"
// and "-INF", not-a-number "NAN", and both zeros "0".
#include "FormatSettings.h"

#include <string>

std::wstring FloatToStr(double value, const TFormatSettings &settings = FormatSettings);
