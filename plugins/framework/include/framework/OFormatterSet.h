#pragma once
// A parameter's conversions: display text, normalized -> plain and plain -> normalized.

#include <cstdint>

// Writes the display text of a plain value into text (256 bytes, always terminated).
using OTextFormatter = void (*)(float plain, char* text);
// Normalized 0..1 -> plain value in min..max.
using OToPlainFormatter = float (*)(float normalized, float min, float max);
// Plain value -> normalized.
using OToNormalizedFormatter = float (*)(float plain, float min, float max);

struct OFormatterSet {
    OTextFormatter text; // may be null
    OToPlainFormatter toPlain; // may be null
    OToNormalizedFormatter toNormalized; // may be null
};

// The standard sets, numbered 1..kStandardFormatterSetCount; parameter tables refer to
// them by number. Null for any other number.
constexpr int32_t kStandardFormatterSetCount = 20;
const OFormatterSet* standardFormatterSet(int32_t number);
