#pragma once
// The few places where the conversions need the operating system. The
// program decodes every ANSI text here, exception messages included.
#include <cstddef>
#include <optional>
#include <string>

// Decodes bytes with the system's ANSI code page (Latin-1 where there is none).
std::wstring DecodeAnsi(const char *bytes, std::size_t count);
// The same for a zero-terminated text, as std::exception::what() gives it.
std::wstring DecodeAnsi(const char *text);
// The reverse, for a text that goes into std::exception::what(); a character
// the code page lacks becomes its default character ('?' where there is none).
std::string EncodeAnsi(const std::wstring &text);

// The user locale's decimal separator setting as the system stores it, or
// nothing when it cannot be read.
std::optional<std::wstring> ReadUserDecimalSetting();
