#pragma once
// Standard normalized <-> plain mappings of the parameter tables. min and max are the
// parameter's plain range. Logarithms and exponentials run in single precision, powers
// and the decade mapping in double. No undefined behaviour for any input (NaN maps to
// 0 where an integer is formed).

float linearToPlain(float normalized, float min, float max);
float linearToNormalized(float plain, float min, float max);
// Rounded half away from zero (truncated when normalized is exactly 0), narrowed to 16 bits.
float stepToPlain(float normalized, float min, float max);
// Rounded half away from zero to a 32-bit integer.
float roundToPlain(float normalized, float min, float max);
float logToPlain(float normalized, float min, float max);
// 0 for plain <= 0.
float logToNormalized(float plain, float min, float max);
float curve065ToPlain(float normalized, float min, float max);
float curve065ToNormalized(float plain, float min, float max);
float curve1164ToPlain(float normalized, float min, float max);
float curve1164ToNormalized(float plain, float min, float max);
// 0 -> 0.1, 0.5 -> 1, 1 -> 10; the range is ignored.
float decadeToPlain(float normalized, float min, float max);
float decadeToNormalized(float plain, float min, float max);
