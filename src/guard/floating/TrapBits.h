#pragma once
// Trap bits in the layout shared by the x87 status word, the x87 control
// word's masks and MXCSR (flags in bits 0-5, masks in bits 7-12).
namespace TrapBit {
constexpr unsigned Invalid = 0x01;
constexpr unsigned Denormal = 0x02;
constexpr unsigned ZeroDivide = 0x04;
constexpr unsigned Overflow = 0x08;
constexpr unsigned Underflow = 0x10;
constexpr unsigned Inexact = 0x20;
constexpr unsigned All = 0x3F;
constexpr unsigned MxcsrMaskShift = 7; // MXCSR's masks lie 7 bits above its flags
} // namespace TrapBit
