#pragma once
// The COM and accessibility entries the accessible objects use, from the
// system's ole32, oleaut32 and oleacc. They are loaded when a screen reader
// first asks, not at start-up: a window nobody reads this way pays nothing
// for them.
#include <windows.h>

#include <oleacc.h>

struct TOleEntries {
  decltype(&::CoInitializeEx) CoInitializeEx = nullptr;
  decltype(&::CoDisconnectObject) CoDisconnectObject = nullptr;
  decltype(&::SysAllocStringLen) SysAllocStringLen = nullptr;
  decltype(&::CreateStdAccessibleObject) CreateStdAccessibleObject = nullptr;
  decltype(&::LresultFromObject) LresultFromObject = nullptr;
};

// All of them, or nullptr where this system lacks one.
const TOleEntries *OleEntries();
