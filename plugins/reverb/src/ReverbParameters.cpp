/*
 * Describes the reverb's parameters, its programs and the device addresses behind them, as fixed
 * tables with read-only accessors. The order of kParameters sets the meaning of each position in
 * the program arrays, so both must change together. kAddressMap names its parameters explicitly
 * and so has an order of its own.
 */
#include "reverb/ReverbParameters.h"

#include "framework/OFormatterSet.h"
#include "framework/ValueFormatters.h"
#include "framework/ValueMappings.h"
#include "reverb/ReverbTexts.h"

namespace qb::reverb {
namespace {

// Plain values are steps: the step mapping to plain, linear back.
constexpr OFormatterSet kReverbTimeSet = { formatReverbTimeStep, stepToPlain, linearToNormalized };
constexpr OFormatterSet kInitialDelaySet = { formatInitialDelay, stepToPlain, linearToNormalized };
constexpr OFormatterSet kIntegerSet = { formatInt, stepToPlain, linearToNormalized };
constexpr OFormatterSet kHpfSet = { formatHpf, stepToPlain, linearToNormalized };
constexpr OFormatterSet kLpfSet = { formatLpf, stepToPlain, linearToNormalized };
constexpr OFormatterSet kRatioSet = { formatRatio, stepToPlain, linearToNormalized };
constexpr OFormatterSet kLowFreqSet = { formatLowFreq, stepToPlain, linearToNormalized };
constexpr OFormatterSet kMixSet = { formatMixPercent, stepToPlain, linearToNormalized };

// Ends with a null pointer in place of a count.
const char* const kOffOn[] = { "Off", "On", nullptr };

// The fourth value is one step in normalized terms: 1/69 for Reverb Time, 1/26 for LPF with its
// range 34..60. max must be greater than min for this to hold.
constexpr ParameterDescriptor row(const char* name, float min, float max, const OFormatterSet* set)
{
    return { kParameterContinuous, min, max, 1.0f / (max - min), name, " ", set, nullptr, 0, 0 };
}

const std::array<ParameterDescriptor, kReverbParameterCount> kParameters = {
    row("Reverb Time", 0, 69, &kReverbTimeSet),
    row("Initial Delay", 0, 127, &kInitialDelaySet),
    row("Decay", 0, 63, &kIntegerSet),
    row("Room Size", 0, 31, &kIntegerSet),
    row("Diffusion", 0, 10, &kIntegerSet),
    row("HPF", 0, 52, &kHpfSet),
    row("LPF", 34, 60, &kLpfSet),
    row("High Ratio", 1, 10, &kRatioSet),
    row("Low Ratio", 1, 14, &kRatioSet),
    row("Low Freq", 1, 59, &kLowFreqSet),
    row("Mix", 1, 127, &kMixSet),
    ParameterDescriptor {
        kParameterOnOff, 0, 1, 1.0f, "Bypass", "", &kIntegerSet, kOffOn, kParameterIsBypass, 0 },
};

// RT, Initial Delay, Decay, Room Size, Diffusion, HPF, LPF, High Ratio, Low Ratio, Low
// Freq, Mix, Bypass.
constexpr float kLargeHall[] = { 23, 2, 27, 29, 10, 4, 50, 8, 12, 32, 127, 0 };
// Values are plain steps within the parameter's own range, not normalized ones: the seventh here,
// 47, is an LPF step between 34 and 60.
constexpr float kMediumHall[] = { 17, 15, 51, 25, 10, 0, 47, 8, 12, 32, 127, 0 };
constexpr float kWarmRoom[] = { 6, 2, 15, 15, 8, 6, 47, 7, 11, 32, 127, 0 };
constexpr float kWoodyRoom[] = { 7, 0, 47, 23, 8, 0, 52, 8, 9, 32, 127, 0 };
constexpr float kPlate1[] = { 21, 2, 5, 18, 8, 12, 52, 9, 10, 32, 127, 0 };
constexpr float kPlate2[] = { 25, 0, 0, 15, 10, 15, 47, 4, 7, 32, 127, 0 };

// The reverb builds start at index 0, 2 and 4, so Hall opens with Large Hall, Room with Warm Room
// and Plate with Plate1; moving a row here means changing initialProgram too.
const std::array<ProgramDescriptor, kReverbProgramCount> kPrograms = { {
    { "Large Hall", kLargeHall },
    { "Medium Hall", kMediumHall },
    { "Warm Room", kWarmRoom },
    { "Woody Room", kWoodyRoom },
    { "Plate1", kPlate1 },
    { "Plate2", kPlate2 },
} };

// Sorted by address except for bypass, whose 49 lies below the rest.
constexpr std::array<ReverbAddress, kReverbParameterCount> kAddressMap = { {
    { kParamReverbTime, 51 },
    { kParamDiffusion, 52 },
    { kParamInitialDelay, 53 },
    { kParamHpf, 54 },
    { kParamLpf, 55 },
    { kParamRoomSize, 56 },
    { kParamHighRatio, 57 },
    { kParamLowRatio, 58 },
    { kParamDecay, 59 },
    { kParamMix, 60 },
    { kParamLowFreq, 61 },
    { kParamBypass, 49 },
} };

// The type address leads, so that a target has the type before its parameter values arrive. The
// other twelve are the addresses in kAddressMap, so a new entry there needs one here, and a larger
// array size.
constexpr std::array<uint16_t, 13> kCopyOrder
    = { kReverbTypeAddress, 49, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61 };

} // namespace

const std::array<ParameterDescriptor, kReverbParameterCount>& reverbParameterDescriptors()
{
    return kParameters;
}

const std::array<ProgramDescriptor, kReverbProgramCount>& reverbProgramDescriptors()
{
    return kPrograms;
}

const std::array<ReverbAddress, kReverbParameterCount>& reverbAddressMap()
{
    return kAddressMap;
}

uint16_t reverbParameterAddress(int32_t index)
{
    // Searched rather than indexed, since the map is not in parameter order; Decay, for instance,
    // is its ninth entry and gives 59.
    for (const ReverbAddress& entry : kAddressMap)
        if (entry.index == index)
            return uint16_t(entry.address);
    // Also the answer for a negative or unknown index.
    return kNoDeviceAddress;
}

const std::array<uint16_t, 13>& reverbCopyOrder()
{
    return kCopyOrder;
}

} // namespace qb::reverb
