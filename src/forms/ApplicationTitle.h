#pragma once
// The application's default title, derived from the executable's file name.
#include <string>
#include <string_view>

// The folder part removed, the name cut at its first ".", every character
// after the first lower-cased: "C:\\x\\TESSARINTEST.EXE" -> "Tessarintest".
std::wstring TitleFromExePath(std::wstring_view path);
