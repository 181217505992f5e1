/*
 * Describes the strip's parameters and converts their values to and from text. A plain value is a
 * whole step stored as a float; scale functions or simple formulas turn the step into the number
 * shown. valueText goes from step to text and stepFromText goes back, choosing the nearest step in
 * range. textToPlain lets a connected server parse the text for most parameters and uses
 * stepFromText otherwise. The descriptor, default and address tables share one index order, so a
 * change of order in one must be made in all.
 */
#include "chstrip/ChStripParameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "chstrip/ChStripScales.h"
#include "framework/ValueFormatters.h"
#include "framework/ValueMappings.h"
#include "memapi/IQBMemAPI.h"
#include "text/Ascii.h"
#include "text/Number.h"
#include "text/Utf.h"

namespace qb::chstrip {
namespace {

constexpr int32_t kTextSize = 256; // the storage's text buffers

int32_t stepOf(float plain)
{
    // Plain values are truncated to their step; NaN and huge values never reach the cast.
    if (!(plain > -1e6f && plain < 1e6f)) {
        return 0;
    }
    return int32_t(plain);
}

// printf-style fixed text, right-aligned in width, in the C locale.
void writeFixed(char* text, double value, int decimals, int width, const char* suffix = "")
{
    std::string s = text::formatFixed(value, decimals);
    // The width covers the number without its suffix: 1500 Hz is padded to \" 1.50\" and then gets
    // its \"k\". Text beyond 255 characters is cut to leave room for the terminator.
    if (int(s.size()) < width) {
        s.insert(0, std::size_t(width) - s.size(), ' ');
    }
    s += suffix;
    const std::size_t n = std::min<std::size_t>(s.size(), kTextSize - 1);
    std::memcpy(text, s.data(), n);
    text[n] = '\0';
}

void writeFrequency(char* text, double hz)
{
    if (hz < 1000.0) {
        writeFixed(text, hz, 1, 5);
    } else if (hz < 10000.0) {
        writeFixed(text, hz / 1000.0, 2, 5, "k");
    } else {
        writeFixed(text, hz / 1000.0, 1, 5, "k");
    }
}

void driveText(float plain, char* text)
{
    writeFixed(text, 0.05 * stepOf(plain), 2, 5);
}
void attackText(float plain, char* text)
{
    const double ms = attack(stepOf(plain));
    // Below 10 the text has three decimals and above it two, so both forms fill the five-character
    // width.
    writeFixed(text, ms, ms < 10.0 ? 3 : 2, 5);
}
void releaseText(float plain, char* text)
{
    writeFixed(text, release(stepOf(plain)), 1, 5);
}
void ratioText(float plain, char* text)
{
    const double r = ratio(stepOf(plain));
    if (r < 10.0) {
        writeFixed(text, r, 2, 4);
    } else if (r < 100.0) {
        writeFixed(text, r, 1, 4);
    } else if (r < 1000.0) {
        writeFixed(text, r, 0, 4);
    } else {
        // Ratios from 1000 up show as INF. numberOf accepts the same word, so the displayed text
        // can be typed back in.
        std::strcpy(text, " INF");
    }
}
void thresholdText(float plain, char* text)
{
    writeFixed(text, stepOf(plain) / 200.0, 3, 6);
}
void makeupText(float plain, char* text)
{
    writeFixed(text, makeupAmount(stepOf(plain)), 3, 6);
}
void frequencyText(float plain, char* text)
{
    writeFrequency(text, frequency(stepOf(plain)));
}
void gainText(float plain, char* text)
{
    writeFixed(text, gain(stepOf(plain)), 1, 5);
}
void qText(float plain, char* text)
{
    writeFixed(text, q(stepOf(plain)), 2, 5);
}
void morphText(float plain, char* text)
{
    writeFixed(text, stepOf(plain), 0, 0);
}

constexpr OFormatterSet kContinuous(OTextFormatter text)
{
    return { text, stepToPlain, linearToNormalized };
}

constexpr OFormatterSet kDriveFormat = kContinuous(driveText);
constexpr OFormatterSet kAttackFormat = kContinuous(attackText);
constexpr OFormatterSet kReleaseFormat = kContinuous(releaseText);
constexpr OFormatterSet kRatioFormat = kContinuous(ratioText);
constexpr OFormatterSet kThresholdFormat = kContinuous(thresholdText);
constexpr OFormatterSet kMakeupFormat = kContinuous(makeupText);
constexpr OFormatterSet kFrequencyFormat = kContinuous(frequencyText);
constexpr OFormatterSet kGainFormat = kContinuous(gainText);
constexpr OFormatterSet kQFormat = kContinuous(qText);
constexpr OFormatterSet kMorphFormat = kContinuous(morphText);
// The text function is null because valueText answers list parameters from listStrings before it
// would call a formatter. A parameter using this set therefore needs its list.
constexpr OFormatterSet kListFormat = { nullptr, linearToPlain, linearToNormalized };

const char* const kKneeStrings[] = { "Soft", "Middle", "Hard", nullptr };
const char* const kOnOffStrings[] = { "Off", "On", nullptr };

// One step as a share of the normalized range: 57 to 283 gives 1 / 226. The maximum must differ
// from the minimum.
constexpr float stepSize(float min, float max)
{
    return 1.0f / (max - min);
}

constexpr ParameterDescriptor continuous(
    float min, float max, const char* name, const char* units, const OFormatterSet* formats)
{
    return { kParameterContinuous, min, max, stepSize(min, max), name, units, formats, nullptr, 0, 0 };
}

constexpr ParameterDescriptor onOff(const char* name, int32_t flags = 0)
{
    return { kParameterOnOff, 0.0f, 1.0f, 0.0f, name, "", &kListFormat, kOnOffStrings, flags, 0 };
}

const ParameterDescriptor kParameters[kParamCount] = {
    continuous(0, 200, "Drive", "", &kDriveFormat),
    continuous(57, 283, "Attack", "ms", &kAttackFormat),
    continuous(24, 300, "Release", "ms", &kReleaseFormat),
    continuous(0, 120, "Ratio", "", &kRatioFormat),
    { kParameterList, 0.0f, 2.0f, 0.5f, "Knee", "", &kListFormat, kKneeStrings, 0, 0 },
    continuous(0, 200, "", "", &kThresholdFormat),
    continuous(0, 200, "", "", &kMakeupFormat),
    continuous(4, 124, "Side Chain F", "Hz", &kFrequencyFormat),
    continuous(0, 360, "Side Chain G", "dB", &kGainFormat),
    continuous(0, 60, "Side Chain Q", "", &kQFormat),
    continuous(60, 124, "High F", "Hz", &kFrequencyFormat),
    continuous(0, 360, "High G", "dB", &kGainFormat),
    continuous(4, 124, "Mid F", "Hz", &kFrequencyFormat),
    continuous(0, 360, "Mid G", "dB", &kGainFormat),
    continuous(0, 60, "Mid Q", "", &kQFormat),
    continuous(4, 72, "Low F", "Hz", &kFrequencyFormat),
    continuous(0, 360, "Low G", "dB", &kGainFormat),
    continuous(0, 360, "Total Gain", "dB", &kGainFormat),
    onOff("Equalizer Bypass"),
    onOff("Compressor Bypass"),
    continuous(0, 120, "Morph", "", &kMorphFormat),
    onOff("Bypass", kParameterIsBypass),
};

// These are steps, not displayed numbers: 180 for a gain is 0 dB, since stepFromText computes (0 +
// 18) * 10.
const float kInit1[kParamCount]
    = { 100, 221, 164, 120, 1, 100, 100, 60, 180, 20, 112, 180, 84, 180, 20, 32, 180, 180, 0, 0, 0, 0 };
const ProgramDescriptor kPrograms[kProgramCount] = { { "Init1", kInit1 } };

// The last entry, 164 for the bypass, is the one address that textToPlain does not send to the
// server.
constexpr int32_t kDeviceAddress[kParamCount]
    = { 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 41, 42, 43, 44, 45, 46, 47, 48, 40, 28, 39, 164 };

// The scale a parameter's steps index, for the nearest-step parse.
double (*scaleOf(int32_t index))(int32_t)
{
    switch (index) {
    case kAttack:
        return attack;
    case kRelease:
        return release;
    case kRatio:
        return ratio;
    case kSideChainF:
    case kHighF:
    case kMidF:
    case kLowF:
        return frequency;
    case kSideChainQ:
    case kMidQ:
        return q;
    default:
        return nullptr;
    }
}

bool endsWithNoCase(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && text::asciiEqualsNoCase(s.substr(s.size() - suffix.size()), suffix);
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

std::optional<double> numberOf(std::string_view s, std::string_view units)
{
    s = trimmed(s);
    if (text::asciiEqualsNoCase(s, "INF")) {
        // Stands in for an endless ratio: the search in stepFromText then picks the ratio step
        // nearest to 3000.
        return 3000.0;
    }
    // The unit goes before the \"k\" test, so that \"1.5 kHz\" becomes \"1.5 k\", then 1.5 with a
    // factor of 1000, and returns 1500.
    if (!units.empty() && endsWithNoCase(s, units)) {
        s = trimmed(s.substr(0, s.size() - units.size()));
    }
    double factor = 1.0;
    if (!s.empty() && (s.back() == 'k' || s.back() == 'K')) {
        factor = 1000.0;
        s = trimmed(s.substr(0, s.size() - 1));
    }
    const auto v = text::parseDecimal(s);
    if (!v) {
        return std::nullopt;
    }
    return *v * factor;
}

int32_t clampedRound(double v, int32_t min, int32_t max)
{
    // Negated comparisons send NaN to min and keep huge values away from lround. Halves round away
    // from zero.
    if (!(v > min)) {
        return min;
    }
    if (!(v < max)) {
        return max;
    }
    return int32_t(std::lround(v));
}

} // namespace

const ParameterDescriptor* parameterDescriptors()
{
    return kParameters;
}
const ProgramDescriptor* programDescriptors()
{
    return kPrograms;
}

int32_t deviceAddress(int32_t index)
{
    return (index >= 0 && index < kParamCount) ? kDeviceAddress[index] : -1;
}

// Gives the display text for a plain value, or an empty string for an unknown index. List steps
// are clamped to the table, so a Knee value of 5 reads \"Hard\".
std::string valueText(int32_t index, float plain)
{
    if (index < 0 || index >= kParamCount) {
        return {};
    }
    const auto& p = kParameters[index];
    if (p.listStrings) {
        const int32_t step = stepOf(plain);
        const int32_t last = int32_t(p.max);
        return p.listStrings[std::clamp(step, 0, last)];
    }
    char text[kTextSize] = {};
    p.formatters->text(plain, text);
    return text;
}

// Tries the list words first, then a number, so both \"Hard\" and \"2\" give Knee step 2. Numbers
// outside the range are brought to the nearest allowed step, while text that is no number gives no
// value.
std::optional<int32_t> stepFromText(int32_t index, std::string_view text)
{
    if (index < 0 || index >= kParamCount) {
        return std::nullopt;
    }
    const auto& p = kParameters[index];
    const int32_t min = int32_t(p.min);
    const int32_t max = int32_t(p.max);
    if (p.listStrings) {
        for (int32_t i = 0; p.listStrings[i]; ++i) {
            if (text::asciiEqualsNoCase(trimmed(text), p.listStrings[i])) {
                return i;
            }
        }
    }
    const auto number = numberOf(text, p.units);
    if (!number) {
        return std::nullopt;
    }
    const double v = *number;
    if (const auto scale = scaleOf(index)) {
        // Nearest value of the scale within the parameter's range; the lower step on a tie.
        int32_t best = min;
        // Tests every step in the range, so the scale need not be evenly spaced. The strict
        // comparison keeps the lower step on a tie.
        for (int32_t s = min + 1; s <= max; ++s) {
            if (std::fabs(scale(s) - v) < std::fabs(scale(best) - v)) {
                best = s;
            }
        }
        return best;
    }
    switch (index) {
    case kDrive:
        return clampedRound(v / 0.05, min, max);
    case kThresholdOffset:
        return clampedRound(v * 200.0, min, max);
    case kMakeupAmount:
        return clampedRound(v / 0.005, min, max);
    case kSideChainG:
    case kHighG:
    case kMidG:
    case kLowG:
    case kTotalGain:
        // The inverse of the gain scale's tenths: -3.5 dB gives (-3.5 + 18) * 10 = 145.
        return clampedRound((v + 18.0) * 10.0, min, max);
    default: // Knee, Morph and the switches: the step itself
        return clampedRound(v, min, max);
    }
}

// Gives the number a step stands for, through the same scales stepFromText searches. The step is
// not limited to the parameter's range, and an unknown index returns the step itself.
double stepNumber(int32_t index, int32_t step)
{
    if (index < 0 || index >= kParamCount) {
        return step;
    }
    if (const auto scale = scaleOf(index)) {
        return scale(step);
    }
    switch (index) {
    case kDrive:
        return step * 0.05;
    case kThresholdOffset:
        return step / 200.0;
    case kMakeupAmount:
        return step * 0.005;
    case kSideChainG:
    case kHighG:
    case kMidG:
    case kLowG:
    case kTotalGain:
        return gain(step);
    default:
        return step;
    }
}

// Writes plain only on success, so the caller's value survives a text that cannot be parsed.
bool textToPlain(int32_t index, const char* text, float& plain, IQBMemAPI* server, uint16_t unit)
{
    if (!text || index < 0 || index >= kParamCount) {
        return false;
    }
    const int32_t address = kDeviceAddress[index];
    if (server && address < 163) {
        const auto wide = text::utf8ToUtf16Strict(text);
        int32_t value = 0;
        // Once the server is chosen its answer is final: invalid UTF-8 or a refusal returns false
        // and does not fall back to the local parser.
        if (!wide || server->getValueFromText(uint16_t(address), unit, wide->c_str(), &value) != S_OK) {
            return false;
        }
        plain = float(value);
        return true;
    }
    const auto step = stepFromText(index, text);
    if (!step) {
        return false;
    }
    plain = float(*step);
    return true;
}

} // namespace qb::chstrip
