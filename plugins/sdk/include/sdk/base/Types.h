#pragma once
// Fixed-width types, result codes and raw ids shared by every plug-in interface. The values
// are those hosts expect on Linux: ids are four big-endian 32-bit words, 16-bit text is
// char16_t, and result codes are small integers rather than COM values.

#include <cstdint>

namespace Kolvarden {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using char8 = char;
using char16 = char16_t;
using TBool = uint8;
using tresult = int32;

// Raw 16-byte id as passed through interfaces (decays to a pointer).
using TUID = int8[16];
using FIDString = const char8*;

enum : tresult {
    kNoInterface = -1,
    kResultOk = 0,
    kResultTrue = kResultOk,
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6,
};

// The four words of an id, most significant byte of each first in memory.
struct IidWords {
    uint32 w1, w2, w3, w4;
};

} // namespace Kolvarden

#define QB_TUID_BYTE(w, s) static_cast<::Kolvarden::int8>(((w) >> (s)) & 0xFF)
#define QB_TUID_WORD(w) QB_TUID_BYTE(w, 24), QB_TUID_BYTE(w, 16), QB_TUID_BYTE(w, 8), QB_TUID_BYTE(w, 0)
// Brace initialiser of a TUID from four words.
#define QB_TUID(a, b, c, d)                                                                                  \
    {                                                                                                        \
        QB_TUID_WORD(a), QB_TUID_WORD(b), QB_TUID_WORD(c), QB_TUID_WORD(d)                                   \
    }
#define QB_TUID_W(words) QB_TUID((words).w1, (words).w2, (words).w3, (words).w4)
