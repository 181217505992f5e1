// The reverb program's tables that the three types share, and the fixed coefficients of
// each type's initial register set.
#include <algorithm>
#include <cmath>

#include "reverb/ReverbTables.h"

namespace qb::reverb {
namespace {

constexpr std::array<int32_t, kFrequencyCount> kFrequencies = { 20, 22, 25, 28, 32, 36, 40, 45, 50, 56, 63,
    70, 80, 90, 100, 110, 125, 140, 160, 180, 200, 225, 250, 280, 315, 355, 400, 450, 500, 560, 630, 700, 800,
    900, 1000, 1100, 1200, 1400, 1600, 1800, 2000, 2200, 2500, 2800, 3200, 3600, 4000, 4500, 5000, 5600, 6300,
    7000, 8000, 9000, 10000, 11000, 12000, 14000, 16000, 18000, 20000 };

// Frequency indexes of the damping low-pass: hall and room, then plate.
constexpr uint8_t kHighRatioFrequency[2][11]
    = { { 0, 34, 37, 39, 41, 43, 44, 45, 46, 54, 60 }, { 0, 46, 50, 53, 56, 57, 58, 59, 59, 60, 60 } };

// Register ids of the initial sets, in the order they are written.
constexpr uint16_t kInitialIds[kInitialRegisterCount] = { 0, 1, 2, 3, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55,
    56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 80, 81, 82, 83, 84, 85, 86, 87, 128, 133,
    164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179 };

constexpr int16_t kInitialValues[kReverbTypeCount][kInitialRegisterCount] = {
    // Hall.
    { 32767, 32767, 32767, 32767, // c0..c3
        16384, 16384, 11468, -10649, 8192, 16384, 8192, -10649, 16384, 16384, 0, 0, 0, // c46..c58
        16384, 16384, 11468, -11141, 8192, 16384, 8192, -11141, 16384, 16384, 0, 0, 0, // c59..c71
        -8192, 8192, 24576, 8192, -3276, 13107, 19660, 3276, // c80..c87
        32767, 32767, // c128, c133
        24575, 32767, 24575, 24575, 24575, 25558, 24575, 24575, // c164..c171
        0, 8192, 0, 8192, 19660, 13107, 19660, 13107 }, // c172..c179
    // Room.
    { 32767, 32767, 32767, 32767, // c0..c3
        3276, 16384, 9830, -6553, 9830, 16384, 14745, -8192, 4915, 8192, 8192, 24575, -8192, // c46..c58
        3276, 16384, 9830, -6553, 9830, 16384, 14745, -8192, 4915, 8192, 8192, 24575, -8192, // c59..c71
        -8192, 8192, 24576, 6553, -8192, 8192, 24576, 6553, // c80..c87
        32767, 32767, // c128, c133
        24575, 32767, 24575, 24575, 24575, 32767, 24575, 24575, // c164..c171
        0, 8192, 0, 8192, 19660, 13107, 19660, 13107 }, // c172..c179
    // Plate.
    { 32767, 32767, 32767, 32767, // c0..c3
        16384, 16384, 11468, -9011, 8192, 16384, 8192, -9011, 16384, 12287, 16384, 7208, -12288, // c46..c58
        16384, 16384, 11468, -9011, 8192, 16384, 8192, -9011, 16384, 12287, 16384, 7208, -12288, // c59..c71
        -8192, 16384, 13106, 6553, -8192, 16384, 13106, 6553, // c80..c87
        0, 0, // c128, c133
        26213, 32767, 26213, 26213, 26213, 32767, 26213, 26213, // c164..c171
        4096, 6144, 4096, 6144, 19660, 13107, 19660, 13107 } // c172..c179
};

constexpr std::array<std::array<InitialRegister, kInitialRegisterCount>, kReverbTypeCount> makeInitialSets()
{
    std::array<std::array<InitialRegister, kInitialRegisterCount>, kReverbTypeCount> sets {};
    for (size_t t = 0; t < sets.size(); ++t)
        for (size_t i = 0; i < size_t(kInitialRegisterCount); ++i)
            sets[t][i] = InitialRegister { kInitialIds[i], kInitialValues[t][i] };
    return sets;
}

constexpr auto kInitialSets = makeInitialSets();

// 0 at 0 and 1, a square law up to full scale at 64, full scale above.
constexpr std::array<int16_t, 129> makeMixLaw()
{
    std::array<int16_t, 129> law {};
    for (int32_t i = 2; i <= 64; ++i) {
        // round(32767 * ((i - 1) / 63)^2) in integers: the quotient is never exactly a half.
        const int64_t num = int64_t(32767) * (i - 1) * (i - 1);
        law[size_t(i)] = int16_t((2 * num + 63 * 63) / (2 * 63 * 63));
    }
    for (size_t i = 64; i < law.size(); ++i)
        law[i] = 32767;
    return law;
}

constexpr auto kMixLaw = makeMixLaw();

int32_t clampIndex(int32_t i, int32_t count)
{
    return std::clamp(i, 0, count - 1);
}

} // namespace

std::span<const InitialRegister, kInitialRegisterCount> initialRegisters(ReverbType type)
{
    return kInitialSets[size_t(clampIndex(int32_t(type), kReverbTypeCount))];
}

int32_t frequencyOf(int32_t index)
{
    return kFrequencies[size_t(clampIndex(index, kFrequencyCount))];
}

int32_t initialDelayUnits(int32_t step)
{
    // 1 + round(i * 1999 / 127); 127 is odd, so the quotient is never exactly a half.
    const int32_t i = clampIndex(step, kInitialDelaySteps);
    return 1 + (2 * i * 1999 + 127) / (2 * 127);
}

float gainOf(int32_t index)
{
    // Only -24 .. +24 dB exist; the calculator reads 54..66.
    const int32_t i = std::clamp(index, 40, 88);
    return float(std::pow(10.0, double(i - 64) / 20.0));
}

int16_t mixLaw(int32_t index)
{
    return kMixLaw[size_t(std::clamp(index, 0, 128))];
}

int32_t highRatioFrequencyIndex(ReverbType type, int32_t step)
{
    return kHighRatioFrequency[type == ReverbType::kPlate ? 1 : 0][clampIndex(step, 11)];
}

double reverbTimeBase(int32_t step)
{
    const int32_t i = clampIndex(step, kReverbTimeSteps);
    if (i <= 46)
        return double(3 + i) / 10.0; // 0.3 .. 4.9 s
    if (i <= 57)
        return 5.0 + double(i - 47) * 0.5; // 5.0 .. 10.0 s
    if (i <= 67)
        return double(11 + (i - 58)); // 11 .. 20 s
    return i == 68 ? 25.0 : 30.0;
}

} // namespace qb::reverb
