#pragma once
// The text a rotor library left in a buffer: the bytes before the first zero
// byte, or all of them when there is none, decoded with the system's ANSI code
// page (Latin-1 on builds without one).
#include "TextBuffer.h"

#include <string>

std::wstring BufferToText(const TextBuffer &buffer);
