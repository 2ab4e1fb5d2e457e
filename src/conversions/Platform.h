#pragma once
// The few places where the conversions need the operating system.
// Internal to the conversions.
#include <cstddef>
#include <optional>
#include <string>

// Decodes bytes with the system's ANSI code page (Latin-1 where there is none).
std::wstring DecodeAnsi(const char *bytes, std::size_t count);

// The user locale's decimal separator setting as the system stores it, or
// nothing when it cannot be read.
std::optional<std::wstring> ReadUserDecimalSetting();
