/*
 * Keeps one constant table of formatter sets, each joining a value-to-text function with the
 * mappings to plain and to normalized values, and hands out its rows by number.
 */
#include "framework/OFormatterSet.h"

#include "framework/ValueFormatters.h"
#include "framework/ValueMappings.h"

namespace {

// Order is part of the parameter tables' contract: they refer to sets by number.
const OFormatterSet kStandardSets[] = {
    { formatFixed10_3, linearToPlain, linearToNormalized }, // 1
    { formatFixed10_2, linearToPlain, linearToNormalized }, // 2
    { formatFixed6_2, linearToPlain, linearToNormalized }, // 3
    { formatFixed5_3, linearToPlain, linearToNormalized }, // 4
    { formatFixed5_2, linearToPlain, linearToNormalized }, // 5
    { formatFixed5_1, linearToPlain, linearToNormalized }, // 6
    { formatInt, stepToPlain, linearToNormalized }, // 7
    { formatInt03, stepToPlain, linearToNormalized }, // 8
    { formatInt2, stepToPlain, linearToNormalized }, // 9
    { formatLong, roundToPlain, linearToNormalized }, // 10
    { formatFixed10_3, logToPlain, logToNormalized }, // 11
    { formatFixed5_2, logToPlain, logToNormalized }, // 12
    { formatFixed6_2, logToPlain, logToNormalized }, // 13
    { formatFixed10_2, logToPlain, logToNormalized }, // 14
    { formatFixed5_2Times10, linearToPlain, linearToNormalized }, // 15
    { formatFixed5_2NinePlusOne, linearToPlain, linearToNormalized }, // 16
    { formatFixed5_2, decadeToPlain, decadeToNormalized }, // 17
    { formatLevelWithFloor, linearToPlain, linearToNormalized }, // 18
    { formatFixed5_2, curve065ToPlain, curve065ToNormalized }, // 19
    { formatFixed5_2, curve1164ToPlain, curve1164ToNormalized }, // 20
};
// Stops the build when a row is added or removed without adjusting the count, which
// standardFormatterSet relies on as its upper bound.
static_assert(sizeof kStandardSets / sizeof kStandardSets[0] == kStandardFormatterSetCount);

} // namespace

// Numbers start at 1, so 7 returns the row at position 6, the one with formatInt and stepToPlain.
// Zero, negative numbers and numbers above the count return null, which callers must expect. The
// row is static and stays owned by the table.
const OFormatterSet* standardFormatterSet(int32_t number)
{
    if (number < 1 || number > kStandardFormatterSetCount)
        return nullptr;
    return &kStandardSets[number - 1];
}
