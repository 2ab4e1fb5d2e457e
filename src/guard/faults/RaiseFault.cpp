#include "guard/faults/RaiseFault.h"

#include "conversions/Errors.h"
#include "conversions/IntToStr.h"
#include "guard/faults/ExceptionCodes.h"
#include "guard/faults/ForeignMemory.h"
#include "guard/faults/GuardErrors.h"
#include "guard/faults/ThrownNames.h"
#include "win32/ProgramFolder.h"

#include <windows.h>

namespace {

EAccessViolation::Access accessOf(std::uintptr_t accessType) {
  switch (accessType) {
  case EXCEPTION_WRITE_FAULT:
    return EAccessViolation::Access::Write;
  case EXCEPTION_EXECUTE_FAULT:
    return EAccessViolation::Access::Execute;
  default:
    return EAccessViolation::Access::Read;
  }
}

std::wstring foreignText(const char *address) {
  char text[MAX_PATH];
  const ForeignText read =
      ReadForeignUnits(reinterpret_cast<std::uintptr_t>(address), text, sizeof text, 1);
  return std::wstring(text, text + read.units);
}

// What the delay-load helper passes along with its exceptions.
struct DelayLoadInfo {
  DWORD size;
  const void *descriptor;
  const void *importSlot; // in the image of the module that imports
  const char *dll;
  BOOL byName;
  union {
    const char *name;
    DWORD ordinal;
  };
  HMODULE module;
  const void *function;
  DWORD lastError;
};

std::wstring where(const void *address) {
  return L"at address " + HexAddress(address) + L" in module '" + ModuleFileNameAt(address) + L"'";
}

// Where the code that raised it lies: for an exception raised through the
// system's DLLs, the module that called them, else the exception's address.
const void *raisedFrom(const RecordedFault &fault) {
  return fault.raiser != nullptr ? fault.raiser : fault.codeAddress;
}

// The same in words; said so when the stack did not show the system's caller.
std::wstring raisedWhere(const RecordedFault &fault) {
  if (fault.raiserNotFound)
    return where(fault.codeAddress) +
           L" (the system's; its caller could not be found on the stack)";
  return where(raisedFrom(fault));
}

std::wstring code(const RecordedFault &fault) {
  return IntToHex(fault.code, 8);
}

std::uintptr_t parameter(const RecordedFault &fault, std::uint32_t index) {
  return index < fault.parameterCount ? fault.parameters[index] : 0;
}

// An in-page error and a guard page violation carry what an access
// violation carries: how and which address was touched.
std::wstring touched(const RecordedFault &fault) {
  const EAccessViolation::Access access = accessOf(parameter(fault, 0));
  const wchar_t *verb = access == EAccessViolation::Access::Write     ? L"Write"
                        : access == EAccessViolation::Access::Execute ? L"Execution"
                                                                      : L"Read";
  return std::wstring(L". ") + verb + L" of address " +
         HexAddress(reinterpret_cast<const void *>(parameter(fault, 1)));
}

// A Visual C++ throw names the thrown type's description, which lies in the
// image of the module that threw: on x64 the exception carries that image's
// base, on 32-bit x86 the description's address.
const void *msvcThrowingImage(const RecordedFault &fault) {
#if defined(__x86_64__)
  return reinterpret_cast<const void *>(parameter(fault, 3));
#else
  return reinterpret_cast<const void *>(parameter(fault, 2));
#endif
}

std::wstring delayLoadMessage(const RecordedFault &fault) {
  DelayLoadInfo info{};
  const bool known = ReadForeign(parameter(fault, 0), info);
  const std::wstring dll = known ? foreignText(info.dll) : L"";
  const std::wstring importer = known ? ModuleFileNameAt(info.importSlot) : L"";
  const std::wstring ofDll = L"the DLL '" + dll + L"', delay-loaded by module '" + importer + L"'";
  if (fault.kind == FaultKind::DelayLoadModule)
    return L"The entry needed " + ofDll + L", which could not be loaded (exception " + code(fault) +
           L").";
  const std::wstring function =
      !known        ? L""
      : info.byName ? L"'" + foreignText(info.name) + L"'"
                    : L"with ordinal " + IntToStr(static_cast<std::int64_t>(info.ordinal));
  return L"The entry needed the function " + function + L" of " + ofDll +
         L", which does not export it (exception " + code(fault) + L").";
}

// The faults told by their code's name (ExceptionCodes.h) and where they
// happened; some also by what they touched.
struct NamedFault {
  FaultKind kind;
  const wchar_t *detail; // after the name
  bool touches;
};
constexpr NamedFault namedFaults[] = {
    {FaultKind::IllegalInstruction, L"", false},
    {FaultKind::PrivilegedInstruction, L"", false},
    {FaultKind::Breakpoint, L" (an int3 instruction)", false},
    {FaultKind::SingleStep, L" (the trap flag was set)", false},
    {FaultKind::DatatypeMisalignment, L"", false},
    {FaultKind::ArrayBoundsExceeded, L"", false},
    {FaultKind::InPageError, L"", true},
    {FaultKind::GuardPage, L"", true},
};

// "Illegal instruction": the code's name, starting a sentence.
std::wstring sentenceName(std::uint32_t code) {
  const std::string_view name = ExceptionCodeName(code);
  std::wstring text(name.begin(), name.end());
  if (!text.empty() && text[0] >= L'a' && text[0] <= L'z')
    text[0] = static_cast<wchar_t>(text[0] - L'a' + L'A');
  return text;
}

// Delphi and Free Pascal raise with the raise statement's address as the
// first parameter.
std::wstring pascalRaise(const wchar_t *language, const RecordedFault &fault) {
  const void *raisedAt = reinterpret_cast<const void *>(parameter(fault, 0));
  return L"A " + std::wstring(language) + L" exception" + ThrownObjectWords(fault.thrown) +
         L" (code " + code(fault) + L") raised " +
         (raisedAt != nullptr ? where(raisedAt) : raisedWhere(fault)) + L" escaped the entry";
}

std::wstring externalMessage(const RecordedFault &fault) {
  const std::wstring at = raisedWhere(fault);
  for (const NamedFault &named : namedFaults)
    if (named.kind == fault.kind)
      return sentenceName(fault.code) + named.detail + (L" " + at) +
             (named.touches ? touched(fault) : L"");
  switch (fault.kind) {
  case FaultKind::MsvcCppException:
    // Without the throw's description, only where it was raised is known.
    if (const void *image = msvcThrowingImage(fault); image != nullptr)
      return L"A C++ exception" + ThrownObjectWords(fault.thrown) + L" (Visual C++, code " +
             code(fault) + L") thrown in module '" + ModuleFileNameAt(image) +
             L"' escaped the entry";
    return L"A C++ exception (Visual C++, code " + code(fault) + L") raised " + at +
           L" escaped the entry";
  case FaultKind::GccCppException:
    return L"A C++ exception" + ThrownObjectWords(fault.thrown) + L" (GCC, code " + code(fault) +
           L") raised " + at + L" escaped the entry";
  case FaultKind::DelphiException:
    return pascalRaise(L"Delphi", fault);
  case FaultKind::FreePascalException:
    return pascalRaise(L"Free Pascal", fault);
  case FaultKind::DelayLoadModule:
  case FaultKind::DelayLoadFunction:
    return delayLoadMessage(fault);
  default:
    return L"Exception " + code(fault) + L" " + at + L" escaped the entry";
  }
}

} // namespace

std::wstring ModuleFileNameAt(const void *address) {
  // Asked about no address at all, the system names the program itself.
  if (address == nullptr)
    return L"";
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module))
    return L"";
  const std::wstring path = ModulePath(module);
  return path.substr(path.find_last_of(L"\\/") + 1);
}

namespace {

[[noreturn]] void raiseError(const RecordedFault &fault) {
  switch (fault.kind) {
  case FaultKind::AccessViolation:
    throw EAccessViolation(fault.codeAddress, ModuleFileNameAt(fault.codeAddress),
                           accessOf(parameter(fault, 0)),
                           reinterpret_cast<const void *>(parameter(fault, 1)));
  case FaultKind::Overflow:
    throw EOverflow();
  case FaultKind::ZeroDivide:
    throw EZeroDivide();
  case FaultKind::InvalidOp:
    throw EInvalidOp();
  case FaultKind::IntegerDivideByZero:
    throw EDivByZero();
  case FaultKind::IntegerOverflow:
    throw EIntOverflow();
  case FaultKind::StackOverflow:
    throw EStackOverflow();
  default:
    throw EExternalException(fault.code, externalMessage(fault));
  }
}

} // namespace

void RaiseFault(const RecordedFault &fault) {
  try {
    raiseError(fault);
  } catch (Exception &error) {
    if (fault.cleanupSkipped)
      error.AddSentence(CleanupSkippedSentence);
    throw;
  }
}

std::wstring FaultMessage(const RecordedFault &fault) {
  try {
    RaiseFault(fault);
  } catch (const Exception &error) {
    return error.Message();
  }
}
