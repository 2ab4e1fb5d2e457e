#pragma once
// Error messages write an address with all the hex digits of a pointer: a
// regex repeat count for them, to splice into a pattern literal.
#if defined(__i386__)
#define ADDRESS_DIGITS L"{8}"
#else
#define ADDRESS_DIGITS L"{16}"
#endif
