#include "TessarinLibrary.h"

#include "conversions/FloatStore.h"
#include "guard/EntryCall.h"
#include "guard/ForeignLoad.h"

#include <windows.h>

#include <string_view>

namespace {

// Handle of the most recent load attempt of the library; 0 when it failed.
// Every call overwrites it; nothing reads it back to skip a load. Kept
// because the program's design names it, although nothing reads it yet.
std::uintptr_t dllHandle = 0;

// Loads the library and looks up one entry. A found entry keeps the load
// reference it took (the library stays loaded); a missing entry gives it back.
// Whatever the library's start-up changed of the floating-point control is
// put back by the load.
const void *findEntry(const char *name) {
  HMODULE module = LoadForeignLibrary(L"rotor.dll").module;
  dllHandle = reinterpret_cast<std::uintptr_t>(module);
  if (module == nullptr)
    return nullptr;
  FARPROC entry = GetProcAddress(module, name);
  if (entry == nullptr) {
    FreeLibrary(module);
    return nullptr;
  }
  return reinterpret_cast<const void *>(entry);
}

// The call of an entry that was found, named as messages name it.
EntryCall callOf(const void *entry, std::string_view name) {
  return EntryCall(entry, std::wstring(name.begin(), name.end()), L"rotor.dll");
}

double callDoubleEntry(const char *name, double a, double b) {
  const void *entry = findEntry(name);
  if (entry == nullptr)
    return 0.0;
  return StoreDouble(callOf(entry, name).Double(a).Double(b).CallDouble());
}

} // namespace

// Each text buffer goes to the entry as a guarded copy; the caller's buffer
// gets the copy's contents only when the call returned cleanly.
bool Version(TextBuffer &Str1, std::int32_t &numChar) {
  const void *entry = findEntry("Version");
  if (entry == nullptr)
    return false;
  GuardedTextBuffer buffer1(L"Str1", Str1);
  const std::int32_t result = callOf(entry, "Version").Buffer(buffer1).CallInt32();
  buffer1.CopyTo(Str1);
  numChar = result;
  return true;
}

double Multiply(double a, double b) {
  return callDoubleEntry("Multiply", a, b);
}

std::int32_t getAzimuth() {
  const void *entry = findEntry("getAzimuth");
  if (entry == nullptr)
    return 0;
  return callOf(entry, "getAzimuth").CallInt32();
}

double AddDouble(double a, double b) {
  return callDoubleEntry("Add", a, b);
}

void ReturnTwoStrings(TextBuffer &Str1, TextBuffer &Str2) {
  const void *entry = findEntry("ReturnTwoStrings");
  if (entry == nullptr)
    return;
  GuardedTextBuffer buffer1(L"Str1", Str1);
  GuardedTextBuffer buffer2(L"Str2", Str2);
  callOf(entry, "ReturnTwoStrings").Buffer(buffer1).Buffer(buffer2).CallInt32();
  buffer1.CopyTo(Str1);
  buffer2.CopyTo(Str2);
}

// Flags travel in a 32-bit slot each, holding exactly 0 or 1.
bool ANDER(bool a, bool b) {
  const void *entry = findEntry("ANDER");
  if (entry == nullptr)
    return false;
  return callOf(entry, "ANDER").Int32(a ? 1 : 0).Int32(b ? 1 : 0).CallInt32() != 0;
}
