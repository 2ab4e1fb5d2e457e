#pragma once
// The exception codes the program names, each once, with the words people
// read them by: the guard names a fault inside an entry with them, and
// rotorcheck the exit code of a process that an entry ended. Portable.
#include <cstdint>
#include <string_view>

// The codes of the exceptions that compilers' run-times raise themselves.
namespace ExceptionCode {
constexpr std::uint32_t MsvcCpp = 0xE06D7363; // "msc"
constexpr std::uint32_t GccCpp = 0x20474343;  // " GCC"
constexpr std::uint32_t Delphi = 0x0EEDFADE;
constexpr std::uint32_t FreePascal = 0xE0465043;        // "FPC"
constexpr std::uint32_t DelayLoadModule = 0xC06D007E;   // ERROR_MOD_NOT_FOUND
constexpr std::uint32_t DelayLoadFunction = 0xC06D007F; // ERROR_PROC_NOT_FOUND
} // namespace ExceptionCode

struct NamedExceptionCode {
  std::uint32_t code;
  std::string_view name;
};

inline constexpr NamedExceptionCode NamedExceptionCodes[] = {
    {0x80000001, "guard page violation"},
    {0x80000002, "datatype misalignment"},
    {0x80000003, "breakpoint"},
    {0x80000004, "single step"},
    {0xC0000005, "access violation"},
    {0xC0000006, "in-page error"},
    {0xC000001D, "illegal instruction"},
    {0xC0000025, "noncontinuable exception"},
    {0xC000008C, "array bounds exceeded"},
    {0xC000008D, "floating-point denormal operand"},
    {0xC000008E, "floating-point division by zero"},
    {0xC000008F, "floating-point inexact result"},
    {0xC0000090, "floating-point invalid operation"},
    {0xC0000091, "floating-point overflow"},
    {0xC0000092, "floating-point stack check"},
    {0xC0000093, "floating-point underflow"},
    {0xC0000094, "integer division by zero"},
    {0xC0000095, "integer overflow"},
    {0xC0000096, "privileged instruction"},
    {0xC00000FD, "stack overflow"},
    {0xC0000135, "a DLL was not found"},
    {0xC0000139, "an entry point was not found"},
    {0xC0000142, "a DLL failed to initialise"},
    {0xC000013A, "ended by Ctrl+C"},
    {0xC00002B4, "multiple floating-point faults"},
    {0xC00002B5, "multiple floating-point traps"},
    {0xC0000374, "heap corruption"},
    {0xC0000409, "stack buffer overrun or fail-fast exit"},
    {0xC0000602, "fail-fast exception"},
    {ExceptionCode::MsvcCpp, "a C++ exception of Microsoft Visual C++ that nothing caught"},
};

// The name of code; empty when it has none here.
constexpr std::string_view ExceptionCodeName(std::uint32_t code) {
  for (const NamedExceptionCode &named : NamedExceptionCodes)
    if (named.code == code)
      return named.name;
  return {};
}
