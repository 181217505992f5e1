#pragma once
// Number conversions of the framework: C-locale texts whatever the process locale is,
// and float-to-integer truncation without undefined behaviour.

#include <cstddef>
#include <cstdint>

namespace qb::framework::detail {

// Truncation toward zero, saturated to the int32 range; NaN gives 0.
int32_t truncToInt32(double value);

// double -> float, with values beyond the float range going to +-infinity as IEEE
// rounding would (the plain conversion is undefined there).
float narrowToFloat(double value);

// strtod in the C locale: *end (when not null) receives the first unread character.
double parseDouble(const char* text, char** end);

// printf "%<width>.<precision>f" in the C locale into out (capacity bytes, always
// terminated, cut when longer).
void formatFixed(char* out, size_t capacity, int width, int precision, double value);

// printf "%<width>d" (zeroPad: "%0<width>d") into out.
void formatInteger(char* out, size_t capacity, int width, bool zeroPad, int64_t value);

} // namespace qb::framework::detail
