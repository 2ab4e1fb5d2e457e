#pragma once
// A JSON string literal for UTF-8 text: quotes, backslashes and control
// characters escaped; bytes that are not valid UTF-8 become U+FFFD.
#include <string>
#include <string_view>

std::string JsonString(std::string_view utf8);

// Length of the well-formed UTF-8 sequence of a character >= U+0080 at `at`,
// or 0 when the bytes there are not one.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);
