#pragma once
// Value texts and conversions of the reverb's parameters. Every text is written in the C
// locale whatever the process locale is ("2.509s", never "2,509s"). Text formatters write
// into a 256-byte buffer and always terminate it.

#include <cstdint>

#include "reverb/ReverbType.h"

namespace qb::reverb {

// "%4.3fs" below 1 s, "%4.2fs" below 10 s, else "%4.1fs".
void formatReverbTime(double seconds, char* text);
// "%3.1fms" of initialDelayMs(step).
void formatInitialDelay(float step, char* text);
// The frequency of the step: "%4dHz" below 1 kHz, "%3.1fkHz" below 10 kHz, else "%3dkHz".
void formatHpf(float step, char* text);
void formatLpf(float step, char* text);
void formatLowFreq(float step, char* text);
// "%.1f" of step / 10.
void formatRatio(float step, char* text);
// "%3d%%" of the mix step as 0 % (step 1) .. 100 % (step 127).
void formatMixPercent(float step, char* text);
// "Hall", "Room" or "Plate".
const char* formatReverbType(int32_t type);
// Tap gain 0..2000 as "%.3f" of (g - 1000) / 1000.
void formatTapGain(int32_t gain, char* text);
// Tap delay in 10-us units as "%.2fms".
void formatTapDelay(double delay, char* text);
// Reverb Time step as the seconds text of the hall program at the neutral Room Size: the
// parameter table's formatter, which has no type or Room Size (the storage replaces it).
void formatReverbTimeStep(float step, char* text);

// The unit a parameter's text shows: "s" (Reverb Time), "ms" (Initial Delay), "Hz" (HPF,
// LPF, Low Freq), "%" (Mix); "" for the others.
const char* unitSuffix(int32_t parameter);

// Initial delay of step (clamped to 0..127) in ms, 0.1 .. 200.
double initialDelayMs(int32_t step);
// Frequencies of the filter steps (Hz), clamped to the parameter's range.
int32_t hpfFrequency(int32_t step); // 0..52
int32_t lpfFrequency(int32_t step); // 34..60
int32_t lowFreqFrequency(int32_t step); // 1..59
// Reverb time in seconds of type, Room Size and Reverb Time step, in whole ms.
double reverbTimeSeconds(ReverbType type, int32_t roomSize, int32_t step);

// Nearest frequency index (on a logarithmic scale) of hz: 0..60; 60 above 20 kHz, 0 for
// zero, negative or NaN frequencies.
int32_t frequencyToStep(double hz);
// Nearest initial-delay step of ms: 0..127, the same rules.
int32_t msToInitialDelayStep(double ms);
// The searches clamped to the parameter's range.
int32_t initialDelayStepFromMs(double ms);
int32_t hpfStepFromHz(double hz);
int32_t lpfStepFromHz(double hz);
int32_t lowFreqStepFromHz(double hz);

} // namespace qb::reverb
