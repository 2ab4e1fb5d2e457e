#pragma once
// An escaping exception's object named as its run-time's own host names it:
// the type or class, and the message in quotes, as in
// std::runtime_error ("rotor: boom") or EMyError ("boom"). Made after the
// call, from what the readers copied (ThrownObject.h).
#include "guard/faults/ThrownObject.h"

#include <cstddef>
#include <string>

// Of a message, and of a type's name, at most this many characters are
// shown; a longer one is cut there and ends with an ellipsis (U+2026).
constexpr std::size_t ShownThrownCharacters = 200;

// The type with its message, each as the run-time's host shows it: Visual
// C++ names undecorated, GCC names demangled (either kept as they are when
// that fails), Pascal class names as they are; a message decoded from the
// code page it was written in (the system's ANSI code page for a C++
// message), its control characters shown as spaces. Starts with a space;
// "" when nothing was read.
std::wstring ThrownObjectWords(const ThrownObject &thrown);
