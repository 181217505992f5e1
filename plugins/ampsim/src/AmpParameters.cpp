/*
 * Describes the parameters, factory programs and device addresses of the four amp models as
 * constant tables, collected in kSets. A parameter's position in its model's array is its index,
 * and the initial values and the address map rely on that same index. Adding or moving a parameter
 * therefore means changing all of them together. The lookups at the end find a model's set first
 * and then search or index it.
 */
#include "ampsim/AmpParameters.h"

#include <iterator>

#include "ampsim/AmpValueTexts.h"

namespace qb::ampsim {

namespace {

// Each list ends in a null pointer, which the count given to list() leaves out.
const char* const kOffOn[] = { "Off", "On", nullptr };
const char* const kLeadTypes[] = { "High", "Low", nullptr };
const char* const kCrunchTypes[] = { "Normal", "Bright", nullptr };
const char* const kChorusModes[] = { "Cho", "Off", "Vib", nullptr };
const char* const kAmpTypes[] = { "Raw1", "Raw2", "Vintage1", "Vintage2", "Modern1", "Modern2", nullptr };

// A knob 0..100 (shown as 0.0..10.0), in steps of 1.
constexpr ParameterDescriptor knob(const char* name, const OFormatterSet* formatter = &kKnobFormatter)
{
    // The step is a fraction of the range: 0.01 of 100 is one unit.
    return { kParameterContinuous, 0.0f, 100.0f, 0.01f, name, "", formatter, nullptr, 0, 0 };
}

// OUTPUT 0..127, shown in dB.
constexpr ParameterDescriptor output()
{
    return { kParameterContinuous, 0.0f, 127.0f, 1.0f / 127.0f, "OUTPUT", "", &kOutputFormatter, nullptr, 0,
        0 };
}

// A list of count entries: the framework sets the range 0..count - 1 and the step 1/count.
constexpr ParameterDescriptor list(const char* name, const char* const* strings, int32_t count)
{
    // Three entries give the range 0..2 and the step 1/3. The count must match the strings, as
    // nothing here checks it.
    return { kParameterList, 0.0f, float(count - 1), 1.0f / float(count), name, "", &kListFormatter, strings,
        0, 0 };
}

constexpr ParameterDescriptor bypass()
{
    return { kParameterOnOff, 0.0f, 1.0f, 1.0f, "BYPASS", "", &kListFormatter, kOffOn, kParameterIsBypass,
        0 };
}

constexpr ParameterDescriptor meter(const char* name)
{
    // The upper end 8191 is also the value meterStepToValue gives for the topmost step.
    return { kParameterContinuous, 0.0f, 8191.0f, 0.0f, name, "dB", &kMeterFormatter, nullptr, 0, 0 };
}

const ParameterDescriptor kLeadParameters[] = { list("TYPE", kLeadTypes, 2), knob("GAIN"), knob("MASTER"),
    knob("TREBLE"), knob("MIDDLE"), knob("BASS"), knob("PRESENCE"), output(), bypass() };
const ParameterDescriptor kCrunchParameters[] = { list("TYPE", kCrunchTypes, 2), knob("GAIN"), knob("TREBLE"),
    knob("MIDDLE"), knob("BASS"), knob("PRESENCE"), output(), bypass() };
// OUTPUT is 6 and BLEND 7, although the editor places BLEND to the left of OUTPUT.
const ParameterDescriptor kCleanParameters[] = { knob("VOLUME"), knob("DISTORTION", &kKnobOrOffFormatter),
    knob("TREBLE"), knob("MIDDLE"), knob("BASS"), knob("PRESENCE"), output(), knob("BLEND"),
    list("CHORUS", kChorusModes, 3), knob("SPEED"), knob("DEPTH"), bypass() };
const ParameterDescriptor kDriveParameters[] = { list("AMP TYPE", kAmpTypes, 6), knob("GAIN"), knob("MASTER"),
    knob("TREBLE"), knob("MIDDLE"), knob("BASS"), knob("PRESENCE"), output(), bypass() };

const ParameterDescriptor kMeters[kAmpMeterCount]
    = { meter("Input L"), meter("Input R"), meter("Output L"), meter("Output R") };

// The three factory programs of a model hold the same values: LEAD "High", CRUNCH "Bright",
// CLEAN's chorus "Off", DRIVE "Vintage2"; BYPASS off.
const float kLeadInit[] = { 0, 100, 49, 30, 80, 66, 29, 42, 0 };
const float kCrunchInit[] = { 1, 46, 53, 70, 47, 28, 47, 0 };
// Values are plain, not normalized: VOLUME 19 is shown as 1.9. CHORUS is 1 for "Off" because "Cho"
// comes first in its list.
const float kCleanInit[] = { 19, 0, 40, 50, 61, 30, 64, 50, 1, 50, 50, 0 };
const float kDriveInit[] = { 3, 75, 40, 80, 50, 40, 90, 43, 0 };
// Catches a missing or surplus value, but not two values in the wrong order.
static_assert(std::size(kLeadInit) == std::size(kLeadParameters)
    && std::size(kCrunchInit) == std::size(kCrunchParameters)
    && std::size(kCleanInit) == std::size(kCleanParameters)
    && std::size(kDriveInit) == std::size(kDriveParameters));

// All three programs point to one array, so an edit to kLeadInit changes each of them.
const ProgramDescriptor kLeadPrograms[]
    = { { "Init1", kLeadInit }, { "Init2", kLeadInit }, { "Init3", kLeadInit } };
const ProgramDescriptor kCrunchPrograms[]
    = { { "Init1", kCrunchInit }, { "Init2", kCrunchInit }, { "Init3", kCrunchInit } };
const ProgramDescriptor kCleanPrograms[]
    = { { "Init1", kCleanInit }, { "Init2", kCleanInit }, { "Init3", kCleanInit } };
const ProgramDescriptor kDrivePrograms[]
    = { { "Init1", kDriveInit }, { "Init2", kDriveInit }, { "Init3", kDriveInit } };

// The device's amp memory: each model's block, BYPASS at 87 for all.
const AmpAddress kLeadMap[] = { { 0, 125 }, { 1, 126 }, { 3, 130 }, { 4, 129 }, { 5, 128 }, { 6, 131 },
    { 2, 132 }, { 7, 133 }, { 8, kBypassDeviceAddress }, { kAddressMapEnd, 0 } };
// Pairs of parameter index and device address. Their order is free because deviceAddressOf
// searches by index, but the kAddressMapEnd entry must stay last, as the search stops there.
const AmpAddress kCrunchMap[] = { { 0, 107 }, { 1, 108 }, { 2, 112 }, { 3, 111 }, { 4, 110 }, { 5, 113 },
    { 6, 115 }, { 7, kBypassDeviceAddress }, { kAddressMapEnd, 0 } };
const AmpAddress kCleanMap[] = { { 7, 89 }, { 0, 90 }, { 2, 94 }, { 3, 93 }, { 4, 92 }, { 5, 95 }, { 1, 91 },
    { 6, 97 }, { 8, 102 }, { 9, 103 }, { 10, 104 }, { 11, kBypassDeviceAddress }, { kAddressMapEnd, 0 } };
const AmpAddress kDriveMap[] = { { 0, 143 }, { 1, 144 }, { 3, 148 }, { 4, 147 }, { 5, 146 }, { 6, 149 },
    { 2, 150 }, { 7, 151 }, { 8, kBypassDeviceAddress }, { kAddressMapEnd, 0 } };

// Must stay in AmpModel order, since ampParameters picks the entry by the model's number.
const AmpParameterSet kSets[int(AmpModel::kCount)] = {
    { AmpModel::kClean, kCleanParameters, kCleanPrograms, kCleanMap, 5 },
    { AmpModel::kCrunch, kCrunchParameters, kCrunchPrograms, kCrunchMap, 6 },
    { AmpModel::kLead, kLeadParameters, kLeadPrograms, kLeadMap, 7 },
    { AmpModel::kDrive, kDriveParameters, kDrivePrograms, kDriveMap, 8 },
};

} // namespace

const AmpParameterSet& ampParameters(AmpModel model)
{
    // A model outside the enum's range falls back to LEAD, so callers get a valid set in every
    // case.
    const int m = int(model);
    return kSets[m >= 0 && m < int(AmpModel::kCount) ? m : int(AmpModel::kLead)];
}

std::span<const ParameterDescriptor, kAmpMeterCount> ampMeterParameters()
{
    return kMeters;
}

int32_t meterToDeviceMeter(int32_t meter)
{
    // Meters 0, 1, 2 and 3 become 32, 34, 36 and 38; any other number gives -1.
    return meter >= 0 && meter < kAmpMeterCount ? 32 + 2 * meter : -1;
}

// For example, LEAD's index 2 (MASTER) gives 132. An index the map does not hold gives -1.
int32_t deviceAddressOf(AmpModel model, int32_t index)
{
    for (const AmpAddress& a : ampParameters(model).addressMap) {
        // Tested before the comparison, so that asking for kAddressMapEnd itself gives -1 and not
        // the end entry's address 0.
        if (a.index == kAddressMapEnd)
            break;
        if (a.index == index)
            return a.address;
    }
    return -1;
}

} // namespace qb::ampsim
