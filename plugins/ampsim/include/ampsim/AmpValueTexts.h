#pragma once
// The value texts and conversions of the amp parameters: the knob (a tenth of the value),
// the knob with "Off", the OUTPUT level in dB from its table of 128 texts, the lists and the
// meters; and the parse of a typed OUTPUT level. Texts are always in the C locale ("5.5",
// never "5,5"). Pure functions and constant data: [any-thread], no allocation.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/OFormatterSet.h"

namespace qb::ampsim {

// Every formatter writes at most this many bytes, the terminator included (the framework's
// text buffers).
inline constexpr size_t kValueTextSize = 256;

// "%2.1f" of plain * 0.1: 0..100 reads "0.0".."10.0".
void formatKnobValue(float plain, char* text);
// "Off" at 0, else as the knob.
void formatKnobValueOrOff(float plain, char* text);
// The OUTPUT text of the step plain (truncated, held to 0..127; NaN is 0).
void formatOutputLevel(float plain, char* text);
// "%10.3f" of plain (the framework shows the list string instead).
void formatListValue(float plain, char* text);

// Knob and OUTPUT: min + (max - min) * normalized, rounded half away from zero.
float knobToPlain(float normalized, float min, float max);
// Lists: the same, not rounded.
float listToPlain(float normalized, float min, float max);
// (plain - min) / (max - min); 0 for an empty range.
float toNormalizedLinear(float plain, float min, float max);

// The meter conversions (min and max unused): the integer part i of v taken as a step of
// the 34-step level scale gives that step's lower device value minus 1 (1732 for 0, 8190
// for 33; 8191 above 33, 1732 below 0).
float meterStepToValue(float v, float min, float max);
// A device value above 8191 is 1.0; otherwise its level step (0..34) / 34.
float meterValueToStep(float plain, float min, float max);

// The five formatter records of the parameter tables; the meter record shows the device
// meter's level text.
extern const OFormatterSet kKnobFormatter;
extern const OFormatterSet kKnobOrOffFormatter;
extern const OFormatterSet kOutputFormatter;
extern const OFormatterSet kListFormatter;
extern const OFormatterSet kMeterFormatter;

// The OUTPUT text of step 0..127 (held to that range): "-INFdB" at 0, "  0.0dB" at 127,
// else "-" and the magnitude of 40 log10(step/127) as "%4.1f", then "dB" ("-84.2dB" at 1,
// "-11.9dB" at 64, "- 0.1dB" at 126): the gain (step/127)^2 in dB.
std::string_view outputLevelText(int32_t step);

// The OUTPUT step a typed level names: "INF" or "-INF" (any case) is 0; a decimal number of
// dB (a "dB" after it, blanks around it and between the sign and the digits are allowed, so
// every OUTPUT text reads back as its step) below -90 is 0, at or above 0 is 127, else the
// first step whose text shows at least that level (typed levels round up to the next step).
// Null when the text names no level; the caller keeps the value.
std::optional<int32_t> outputLevelFromText(std::string_view text);
// The OUTPUT step of a level in dB: below -90 (or not a number) 0, at or above 0 127, else the
// first step whose text shows at least that level.
int32_t outputStepOfLevel(double level);

} // namespace qb::ampsim
