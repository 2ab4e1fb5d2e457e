#pragma once
// What the window's commands show for what the library answered. TForm6's
// handlers put these texts on screen; rotorcheck reports its calls with the
// same functions, so what it prints is what a click would show.
#include "conversions/TextBuffer.h"

#include <cstdint>
#include <string>

// The version's message box: the library's text and number, or "Failure"
// when the entry answers false (or is missing).
std::wstring VersionMessage(bool answered, const TextBuffer &version, std::int32_t numChar);

// A label after "Return Two Strings": the caption it had, ": " and the text
// the library wrote into its buffer (a zeroed buffer adds nothing after ": ").
std::wstring CaptionWithString(const std::wstring &caption, const TextBuffer &text);
