#pragma once
// Constant tables of the reverb program: those the three types share (given in full) and
// each type's delay, early-tap, reverb-time and decay tables (placeholder data generated
// by qb318-tablegen into plugins/data and compiled in).

#include <array>
#include <cstdint>
#include <span>

#include "reverb/ReverbType.h"

namespace qb::reverb {

// Sizes of the per-type tables.
inline constexpr int32_t kRoomSizeRows = 32; // Room Size 0..31
inline constexpr int32_t kReverbTimeRows = 70; // Reverb Time 0..69
inline constexpr int32_t kDecayRows = 64; // Decay 0..63
inline constexpr int32_t kDelayLines = 18;
inline constexpr int32_t kReverbTimeBColumns = 22;
inline constexpr int32_t kDecayColumns = 10;
inline constexpr int32_t kInitialRegisterCount = 56;

// Rows of the type's tables; the row index must be in range (callers clamp).
// Lengths of the 18 delay lines, 10-us units.
std::span<const uint16_t, kDelayLines> delayRow(ReverbType type, int32_t roomSize);
// Early tap rows, 10-us units: entry 0 the tap offset added to the Decay row's, 1..3 the
// early tap spacings, then 13 (hall) or 12 tap positions of the tap line.
std::span<const uint16_t> earlyLeftRow(ReverbType type, int32_t roomSize);
std::span<const uint16_t> earlyRightRow(ReverbType type, int32_t roomSize);
// Q15 loop tap gains: 28 entries for hall, 26 for room and plate.
std::span<const int16_t> reverbTimeARow(ReverbType type, int32_t reverbTime);
// Q15 early and loop all-pass coefficients and the tap-line feedback gains.
std::span<const int16_t, kReverbTimeBColumns> reverbTimeBRow(ReverbType type, int32_t reverbTime);
// Entry 0 and 5: left and right tap offsets (signed 10-us units); 1..4 and 6..9: Q15
// early tap gains.
std::span<const int16_t, kDecayColumns> decayRow(ReverbType type, int32_t decay);

// Fixed coefficient of the type's initial register set.
struct InitialRegister {
    uint16_t id;
    int16_t q15;
};
std::span<const InitialRegister, kInitialRegisterCount> initialRegisters(ReverbType type);

// Frequency of index 0..60, 20 Hz .. 20 kHz (index clamped).
int32_t frequencyOf(int32_t index);
inline constexpr int32_t kFrequencyCount = 61;
// Initial delay of step 0..127 in 100-us units, 1 .. 2000 (step clamped).
int32_t initialDelayUnits(int32_t step);
inline constexpr int32_t kInitialDelaySteps = 128;
// Linear gain of index 0..127; 64 is 0 dB, 40..88 span -24 .. +24 dB in 1 dB steps (index
// clamped).
float gainOf(int32_t index);
// Mix law of index 0..128 (clamped), Q15.
int16_t mixLaw(int32_t index);
// Damping low-pass frequency index of High Ratio step 0..10 (clamped); plate has its own
// row.
int32_t highRatioFrequencyIndex(ReverbType type, int32_t step);
// Reverb time of step 0..69 (clamped) in seconds, 0.3 .. 30.
double reverbTimeBase(int32_t step);
inline constexpr int32_t kReverbTimeSteps = 70;

} // namespace qb::reverb
