// Fixed-width stand-ins for the few Windows scalar types that cross our module interfaces.
// Sizes are those of 64-bit Windows (ULONG and LONG are 32-bit, unlike Linux long).
#pragma once

#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using ULONG = uint32_t;
using LONG = int32_t;
using BOOL = int32_t;
using WCHAR = char16_t; // wide texts are UTF-16 everywhere, never 32-bit wchar_t

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
