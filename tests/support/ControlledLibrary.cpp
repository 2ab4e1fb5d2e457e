/*
 * Sets up the fixture before loading rotor.dll, an order that follows from the members'
 * declaration, and turns a failed load or lookup into an exception.
 */
#include "ControlledLibrary.h"

#include <stdexcept>
#include <string>

ControlledLibrary::ControlledLibrary(const std::wstring &name)
    : fixture_(name), module_(LoadLibraryW(L"rotor.dll")) {
  if (module_ == nullptr)
    throw std::runtime_error("fixture " + std::string(name.begin(), name.end()) + " does not load");
}

FARPROC ControlledLibrary::entry(const char *name) const {
  FARPROC address = GetProcAddress(module_, name);
  if (address == nullptr)
    throw std::runtime_error(name);
  return address;
}
