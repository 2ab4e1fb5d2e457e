#include "TessarinLibrary.h"

#include "RotorEntries.h"

#include "conversions/FloatStore.h"
#include "guard/call/EntryCall.h"
#include "guard/call/ForeignLoad.h"
#include "guard/floating/FloatingPointState.h"

#include <windows.h>

#include <cfenv>
#include <cstddef>
#include <string_view>

namespace {

// Handle of the most recent load attempt of the library; 0 when it failed.
// Every call overwrites it; nothing reads it back to skip a load. Kept
// because the program's design names it, although nothing reads it yet.
std::uintptr_t dllHandle = 0;

// An entry's name as the library exports it and, widened, as messages name
// it: both made from one literal when the program is compiled, so that a
// call costs no conversion.
template <std::size_t Size> struct EntryName {
  char exported[Size] = {};
  wchar_t shown[Size] = {};
  consteval EntryName(const char (&name)[Size]) {
    for (std::size_t i = 0; i < Size; ++i) {
      exported[i] = name[i];
      shown[i] = static_cast<wchar_t>(static_cast<unsigned char>(name[i]));
    }
  }
};

// VersionName, MultiplyName, ..., ANDERName: each entry's name from the one list.
#define TT_ENTRY_NAME(name, wrapper, bytes, description) constexpr EntryName name##Name(#name);
TESSARIN_ENTRIES(TT_ENTRY_NAME)
#undef TT_ENTRY_NAME

// Names as views whose lengths are known when the program is compiled: a
// view made from a bare pointer measures its text at every call.
constexpr std::wstring_view libraryName = L"rotor.dll";
constexpr std::wstring_view str1Name = L"Str1";
constexpr std::wstring_view str2Name = L"Str2";

// An entry that was found, and what messages call it.
struct FoundEntry {
  const void *address = nullptr;
  std::wstring_view name;
  const ArmedForCalls *armed = nullptr; // the scope it was loaded in, and is called in

  explicit operator bool() const { return address != nullptr; }
  EntryCall Call() const { return EntryCall(address, name, libraryName, armed); }
};

// Loads the library and looks up one entry, inside the caller's armed scope,
// which its call then runs in too. A found entry keeps the load reference it
// took (the library stays loaded); a missing entry gives it back. Whatever
// the library's start-up changed of the floating-point control is put back
// by the load.
FoundEntry findExport(const char *exported, std::wstring_view shown, const ArmedForCalls &armed) {
  HMODULE module = LoadForeignLibrary(libraryName.data(), armed).module;
  dllHandle = reinterpret_cast<std::uintptr_t>(module);
  if (module == nullptr)
    return {};
  FARPROC entry = GetProcAddress(module, exported);
  if (entry == nullptr) {
    FreeLibrary(module);
    return {};
  }
  return {reinterpret_cast<const void *>(entry), shown, &armed};
}

template <std::size_t Size>
FoundEntry findEntry(const EntryName<Size> &name, const ArmedForCalls &armed) {
  return findExport(name.exported, std::wstring_view(name.shown, Size - 1), armed);
}

// The result as the entry left it: stored into a double only once the
// program's own control is back, since the store itself may trap.
template <std::size_t Size>
EntryDouble callDoubleEntry(const EntryName<Size> &name, double a, double b) {
  const ArmedForCalls armed;
  const FoundEntry entry = findEntry(name, armed);
  if (!entry)
    return 0.0;
  return entry.Call().Double(a).Double(b).CallDouble();
}

// The result stored as the calls' host stores it: with the traps armed, as
// the window calls, a value a double cannot hold raises; a host with them
// masked gets what the processor makes of it (infinity, a quiet NaN).
double storeResult(EntryDouble value) {
  if (CallsTrapsArmed())
    return StoreDouble(value);
  const volatile double stored = static_cast<double>(value);
  std::feclearexcept(FE_ALL_EXCEPT);
  return stored;
}

} // namespace

// Each text buffer goes to the entry as a guarded copy; the caller's buffer
// gets the copy's contents only when the call returned cleanly.
bool Version(TextBuffer &Str1, std::int32_t &numChar) {
  const ArmedForCalls armed;
  const FoundEntry entry = findEntry(VersionName, armed);
  if (!entry)
    return false;
  GuardedTextBuffer buffer1(str1Name, Str1);
  const std::int32_t result = entry.Call().Buffer(buffer1).CallInt32();
  buffer1.CopyTo(Str1);
  numChar = result;
  return true;
}

double Multiply(double a, double b) {
  return storeResult(callDoubleEntry(MultiplyName, a, b));
}

std::int32_t getAzimuth() {
  const ArmedForCalls armed;
  const FoundEntry entry = findEntry(getAzimuthName, armed);
  if (!entry)
    return 0;
  return entry.Call().CallInt32();
}

double AddDouble(double a, double b) {
  return storeResult(callDoubleEntry(AddName, a, b));
}

void ReturnTwoStrings(TextBuffer &Str1, TextBuffer &Str2) {
  const ArmedForCalls armed;
  const FoundEntry entry = findEntry(ReturnTwoStringsName, armed);
  if (!entry)
    return;
  GuardedTextBuffer buffer1(str1Name, Str1);
  GuardedTextBuffer buffer2(str2Name, Str2);
  entry.Call().Buffer(buffer1).Buffer(buffer2).CallInt32();
  buffer1.CopyTo(Str1);
  buffer2.CopyTo(Str2);
}

// Flags travel in a 32-bit slot each, holding exactly 0 or 1.
bool ANDER(bool a, bool b) {
  const ArmedForCalls armed;
  const FoundEntry entry = findEntry(ANDERName, armed);
  if (!entry)
    return false;
  return entry.Call().Int32(a ? 1 : 0).Int32(b ? 1 : 0).CallInt32() != 0;
}
