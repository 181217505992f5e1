#pragma once
// Meter scales of the channel strip (also used by the amp effects): meter positions of
// linear levels and gains, the texts of the device's 13-bit meter values (0..8191) and
// the conversions of the meter parameters. Pure functions; any thread, no allocation.

#include <cstdint>

namespace qb::chstrip {

// Position 0..1 in steps of 1/34 of a linear level (1.0 = full scale).
double levelToMeterPosition(double level);
// Position 0..1 in steps of 1/36 of a linear gain <= 1 (1 = no reduction, position 1).
double gainReductionToMeterPosition(double gain);

// Text index 0..36 of a device gain-reduction value (taken as 16-bit): 0 "-24.0" .. 36 "0".
int32_t findTextIndex36(int32_t deviceValue);
// Text index 0..34 of a device level value (taken as 16-bit): 0 "-oo" .. 34 "OVER".
int32_t findMeterStepIndex(int32_t deviceValue);
// The lower bound of level text index + 1 (index 0..33: 1733 for "-63" .. 8191 for "OVER");
// -1 for any other index.
int32_t levelTextBound(int32_t index);
// The texts, as value formatters of the meter parameters (plain = device value, truncated);
// text receives at most 8 bytes.
void formatTextIndex36(float deviceValue, char* text);
void formatMeterStepText(float deviceValue, char* text);

// Meter parameter conversions: plain = the integer part of normalized * 8191 + 0.5 (0 for
// negative or NaN); gain reduction keeps the low 13 bits of the plain value; level reads
// 1.0 above 8191. min and max are ignored (the framework's formatter signature).
float meterToPlain(float normalized, float min, float max);
float gainReductionMeterToNormalized(float plain, float min, float max);
float levelMeterToNormalized(float plain, float min, float max);

} // namespace qb::chstrip
