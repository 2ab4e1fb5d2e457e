#pragma once
// UTF-8 and UTF-16 conversions for what the tool prints and the paths it takes.
#include <string>
#include <string_view>

std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);
