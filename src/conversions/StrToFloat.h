#pragma once
// Text to number in the user's number format.
//
// Accepted: optional leading blanks (U+0020), an optional "+" or "-", ASCII
// digits with at most one decimal separator, an optional exponent ("E" or
// "e", an optional sign, optional digits: no digits means 0), optional
// trailing blanks. At least one digit or the separator must be there, so "."
// and "-.e" read as 0. Nothing else: no digit groups, tabs, INF or NAN.
//
// The result is the correctly rounded (to nearest, ties to even) 80-bit
// extended value; values below the extended range become a denormal or zero.
// Rejected text, and a value beyond the extended range, raise EConvertError
// "'<text>' is not a valid floating point value".
//
// A handler that needs a double stores the result with StoreDouble (which
// raises EOverflow beyond the double range), or calls StrToDouble, which does
// both steps:
//   double a = StoreDouble(StrToFloat(ebA->Text()));
//   double b = StrToDouble(ebB->Text());
// Never assign the long double to a double directly: that turns a value
// beyond the double range into infinity without an error.
#include "FormatSettings.h"

#include <string>

long double StrToFloat(const std::wstring &text, const TFormatSettings &settings = FormatSettings);

// StoreDouble(StrToFloat(text, settings)).
double StrToDouble(const std::wstring &text, const TFormatSettings &settings = FormatSettings);
