/*
 * Writes a plain parameter value as text, with one function per number format, all sharing the
 * integer and fixed-point helpers. The helpers are told that the buffer holds kText bytes, so
 * callers must provide that much room.
 */
#include "framework/ValueFormatters.h"

#include <cstdint>

#include "CNumber.h"

using qb::framework::detail::formatFixed;
using qb::framework::detail::formatInteger;
using qb::framework::detail::truncToInt32;

namespace {

constexpr size_t kText = 256;

int16_t shortOf(float plain)
{
    // The cast keeps 16 bits: 40000 turns into -25536 here, whereas formatLong() passes on the
    // full 32-bit value.
    return static_cast<int16_t>(truncToInt32(plain));
}

} // namespace

void formatInt(float plain, char* text)
{
    formatInteger(text, kText, 0, false, shortOf(plain));
}

void formatInt03(float plain, char* text)
{
    formatInteger(text, kText, 3, true, shortOf(plain));
}

void formatInt2(float plain, char* text)
{
    formatInteger(text, kText, 2, false, shortOf(plain));
}

void formatLong(float plain, char* text)
{
    formatInteger(text, kText, 0, false, truncToInt32(plain));
}

void formatFixed10_3(float plain, char* text)
{
    formatFixed(text, kText, 10, 3, plain);
}

void formatFixed10_2(float plain, char* text)
{
    formatFixed(text, kText, 10, 2, plain);
}

void formatFixed6_2(float plain, char* text)
{
    formatFixed(text, kText, 6, 2, plain);
}

void formatFixed5_2(float plain, char* text)
{
    formatFixed(text, kText, 5, 2, plain);
}

void formatFixed5_1(float plain, char* text)
{
    formatFixed(text, kText, 5, 1, plain);
}

void formatFixed5_3(float plain, char* text)
{
    formatFixed(text, kText, 5, 3, plain);
}

void formatFixed5_2Times10(float plain, char* text)
{
    formatFixed(text, kText, 5, 2, plain * 10.0f);
}

void formatFixed5_2NinePlusOne(float plain, char* text)
{
    // Spreads 0..1 over 1..10: 0.5 is shown as 5.5.
    formatFixed(text, kText, 5, 2, plain * 9.0f + 1.0f);
}

void formatLevelWithFloor(float plain, char* text)
{
    // The comparison is exact, so just the floor value itself gets the brackets; -53.9 is still
    // written as a number.
    if (plain == -54.0f) {
        if (text != nullptr) {
            text[0] = '[';
            text[1] = ']';
            text[2] = 0;
        }
        return;
    }
    formatFixed(text, kText, 10, 3, plain);
}
