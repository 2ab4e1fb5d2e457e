#pragma once
// Errors only a fault inside foreign code raises: the processor's integer
// division faults and a stack overflow. The floating-point and access errors
// are in conversions/Errors.h.
#include "conversions/Errors.h"

class EIntError : public Exception {
public:
  using Exception::Exception;
};

// An integer division by zero.
class EDivByZero : public EIntError {
public:
  EDivByZero() : EIntError(L"Division by zero") {}
};

// An integer division whose quotient does not fit (the lowest value divided
// by -1).
class EIntOverflow : public EIntError {
public:
  EIntOverflow() : EIntError(L"Integer overflow") {}
};

class EStackOverflow : public Exception {
public:
  EStackOverflow() : Exception(L"Stack overflow") {}
};
