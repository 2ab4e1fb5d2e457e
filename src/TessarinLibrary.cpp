#include "TessarinLibrary.h"

#include "conversions/FloatStore.h"
#include "guard/GuardedCall.h"

#include <windows.h>

namespace {

// Handle of the most recent load attempt of the library; 0 when it failed.
// Every call overwrites it; nothing reads it back to skip a load.
std::uintptr_t dllHandle = 0;

// 32-bit x86 returns doubles on the x87 stack in full 80-bit precision; read
// all of it so that a value a double cannot hold is caught when it is stored.
#if defined(__i386__)
using EntryDouble = long double;
#else
using EntryDouble = double;
#endif

// Flags travel in a 32-bit slot each, holding exactly 0 or 1.
using EntryFlag = std::int32_t;

using VersionFunc = std::int32_t(WINAPI *)(char *Str1);
using MultiplyFunc = EntryDouble(WINAPI *)(double a, double b);
using getAzimuthFunc = std::int32_t(WINAPI *)();
using AddDoubleFunc = EntryDouble(WINAPI *)(double a, double b);
using ReturnTwoStringsFunc = char *(WINAPI *)(char *Str1, char *Str2);
using ANDERFunc = std::int32_t(WINAPI *)(EntryFlag a, EntryFlag b);

// Loads the library and looks up one entry. A found entry keeps the load
// reference it took (the library stays loaded); a missing entry gives it back.
template <class Func> Func findEntry(const char *name) {
  HMODULE module = LoadLibraryW(L"rotor.dll");
  dllHandle = reinterpret_cast<std::uintptr_t>(module);
  if (module == nullptr)
    return nullptr;
  FARPROC entry = GetProcAddress(module, name);
  if (entry == nullptr) {
    FreeLibrary(module);
    return nullptr;
  }
  return reinterpret_cast<Func>(reinterpret_cast<void *>(entry));
}

template <class Func> double callDoubleEntry(const char *name, double a, double b) {
  Func entry = findEntry<Func>(name);
  if (entry == nullptr)
    return 0.0;
  EntryDouble result = 0;
  Guarded([&] { result = entry(a, b); });
  return StoreDouble(result);
}

} // namespace

bool Version(TextBuffer &Str1, std::int32_t &numChar) {
  VersionFunc entry = findEntry<VersionFunc>("Version");
  if (entry == nullptr)
    return false;
  std::int32_t result = 0;
  Guarded([&] { result = entry(Str1.data()); });
  numChar = result;
  return true;
}

double Multiply(double a, double b) {
  return callDoubleEntry<MultiplyFunc>("Multiply", a, b);
}

std::int32_t getAzimuth() {
  getAzimuthFunc entry = findEntry<getAzimuthFunc>("getAzimuth");
  if (entry == nullptr)
    return 0;
  std::int32_t result = 0;
  Guarded([&] { result = entry(); });
  return result;
}

double AddDouble(double a, double b) {
  return callDoubleEntry<AddDoubleFunc>("Add", a, b);
}

void ReturnTwoStrings(TextBuffer &Str1, TextBuffer &Str2) {
  ReturnTwoStringsFunc entry = findEntry<ReturnTwoStringsFunc>("ReturnTwoStrings");
  if (entry == nullptr)
    return;
  Guarded([&] { entry(Str1.data(), Str2.data()); });
}

bool ANDER(bool a, bool b) {
  ANDERFunc entry = findEntry<ANDERFunc>("ANDER");
  if (entry == nullptr)
    return false;
  std::int32_t result = 0;
  Guarded([&] { result = entry(a ? 1 : 0, b ? 1 : 0); });
  return result != 0;
}
