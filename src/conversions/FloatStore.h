#pragma once
// Storing a wider floating-point value into a double, with the checks the
// processor makes when its overflow and invalid-operation traps are armed:
// a finite value too large for a double raises EOverflow, a signalling NaN
// raises EInvalidOp. Underflow and inexact results pass.
double StoreDouble(long double value);
double StoreDouble(double value); // only the signalling-NaN check applies
