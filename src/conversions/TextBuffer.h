#pragma once
// The 256-byte text buffer a handler owns and the rotor library fills.
#include <array>
#include <cstddef>

constexpr std::size_t TextBufferSize = 256;
using TextBuffer = std::array<char, TextBufferSize>;
