#pragma once
// Errors only a fault inside foreign code raises: the processor's integer
// division faults and a stack overflow. The floating-point and access errors
// are in conversions/Errors.h.
#include "conversions/Errors.h"

#include <cstdint>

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

// Any other exception foreign code left unhandled: an illegal or privileged
// instruction, a breakpoint, an escaping C++ or Delphi exception, a failed
// delay load, a code of its own. The message names the kind and where it
// came from; the code is the system's exception code.
class EExternalException : public Exception {
public:
  EExternalException(std::uint32_t code, const std::wstring &message)
      : Exception(message), code_(code) {}
  std::uint32_t Code() const noexcept { return code_; }

private:
  std::uint32_t code_;
};

// An entry that returned, or faulted, having broken what its call expects of
// it: it wrote outside a text buffer it was given, left the stack pointer
// elsewhere than the calling convention says, or changed a register the
// convention preserves. The finding names the entry; the fix says what to
// change in the library, in words.
class EContractBreach : public Exception {
public:
  EContractBreach(const std::wstring &finding, const std::wstring &fix)
      : Exception(finding + L" (" + fix + L")."), finding_(finding), fix_(fix) {}
  const std::wstring &Finding() const noexcept { return finding_; }
  const std::wstring &Fix() const noexcept { return fix_; }

private:
  std::wstring finding_;
  std::wstring fix_;
};
