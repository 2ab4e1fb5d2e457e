#pragma once
// A JSON string literal for UTF-8 text: quotes, backslashes and control
// characters escaped; bytes that are not valid UTF-8 become U+FFFD.
#include <string>
#include <string_view>

std::string JsonString(std::string_view utf8);
