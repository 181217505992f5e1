/*
 * Translates between the strip's parameters and meters and the numbered kinds of the device
 * server, and moves programs, morph names and morph blocks across that interface. The functions
 * keep no state: the caller passes the server and unit, and a null server leads to a neutral
 * result instead of a call. Value text from the server takes one path, from wide text to display
 * text to a number, with the raw value as the fallback.
 */
#include "chstrip/ChStripDevice.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "chstrip/ChStripMeters.h"
#include "chstrip/ChStripParameters.h"
#include "chstrip/MorphBlock.h"
#include "com/com.h"
#include "framework/TaskMemory.h"
#include "text/Ascii.h"
#include "text/Number.h"

namespace qb::chstrip {
namespace {

// Pairs a parameter with its device kind. Readers get a bare pointer without a length, so the
// kAddressMapEnd row must stay last.
constexpr ChStripAddressEntry kAddressMap[] = {
    { kCompBypass, 28 },
    { kDrive, 29 },
    { kAttack, 30 },
    { kRelease, 31 },
    { kRatio, 32 },
    { kKnee, 33 },
    { kThresholdOffset, 34 },
    { kMakeupAmount, 35 },
    { kSideChainF, 36 },
    { kSideChainG, 37 },
    { kSideChainQ, 38 },
    { kMorph, 39 },
    { kEqBypass, 40 },
    { kHighF, 41 },
    { kHighG, 42 },
    { kMidF, 43 },
    { kMidG, 44 },
    { kMidQ, 45 },
    { kLowF, 46 },
    { kLowG, 47 },
    { kTotalGain, 48 },
    { kBypass, 164 },
    { kAddressMapEnd, 0 },
};

constexpr OFormatterSet kGainReductionMeter
    = { formatTextIndex36, meterToPlain, gainReductionMeterToNormalized };
constexpr OFormatterSet kLevelMeter = { formatMeterStepText, meterToPlain, levelMeterToNormalized };

constexpr ParameterDescriptor meterRow(const char* name, const OFormatterSet* formats)
{
    return { kParameterContinuous, 0.0f, 8191.0f, 0.0f, name, "dB", formats, nullptr, 0, 0 };
}

const ParameterDescriptor kStereoMeters[] = {
    meterRow("Compressor GR", &kGainReductionMeter),
    meterRow("Equalizer VU L", &kLevelMeter),
    meterRow("Equalizer VU R", &kLevelMeter),
};
const ParameterDescriptor kMonoMeters[] = {
    meterRow("Compressor GR", &kGainReductionMeter),
    meterRow("Equalizer VU", &kLevelMeter),
};

// Bounds, both inclusive, of the kinds copyProgram walks. They match the map's contiguous run from
// kCompBypass to kTotalGain; kBypass at 164 lies outside and is not copied.
constexpr uint16_t kFirstStripKind = 28;
constexpr uint16_t kLastStripKind = 48;

bool isFrequency(int32_t parameter)
{
    return parameter == kSideChainF || parameter == kLowF || parameter == kMidF || parameter == kHighF;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    return s;
}

// Length of the decimal number at the start of s ([+|-] digits [. digits]); 0 when none.
std::size_t leadingNumber(std::string_view s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            ++digits;
        }
    }
    // Digits decide, not characters: "-3.5 dB" gives 4 and ".5" gives 2, while a lone sign or
    // point gives 0.
    return digits > 0 ? i : 0;
}

} // namespace

const ChStripAddressEntry* chStripAddressMap()
{
    return kAddressMap;
}

const ParameterDescriptor* meterDescriptors(bool mono)
{
    return mono ? kMonoMeters : kStereoMeters;
}

// Must agree with the lengths of kStereoMeters and kMonoMeters, since the descriptor pointer
// carries no count.
int32_t meterCount(bool mono)
{
    return mono ? 2 : 3;
}

int32_t meterToDeviceMeter(int32_t meter, int32_t unit, bool mono)
{
    if (unit < 0 || unit > 3 || meter < 0 || meter >= meterCount(mono)) {
        return -1;
    }
    if (meter == 0) {
        return 16 + 2 * unit;
    }
    if (mono) {
        return 24 + 2 * unit;
    }
    // In stereo, units 0 and 1 share one pair of level meters and units 2 and 3 the next: meter 2
    // of unit 3 is 26 + 4 * 1 = 30.
    return (meter == 1 ? 24 : 26) + 4 * (unit / 2);
}

void writeStereoLink(IQBMemAPI* server, bool mono)
{
    if (server) {
        server->setValue(kFxStereoLinkOnf, 0, mono ? 0 : 1, 0, 0, true);
    }
}

bool copyProgram(
    IQBMemAPI* source, uint16_t sourceUnit, IQBMemAPI* target, uint16_t targetUnit, bool useInitial)
{
    // With a missing server, or the same one on both sides, nothing is copied, even if the units
    // differ.
    if (!source || !target || source == target) {
        return useInitial;
    }
    // Initial values are used when the caller wants them and the source reports its device open
    // with exactly S_OK; otherwise the current values are read.
    const bool initial = useInitial && source->isDeviceOpen() == S_OK;
    const auto copy = [&](uint16_t kind, uint16_t from, uint16_t to, uint16_t index) {
        int32_t value = 0;
        const HRESULT read = initial ? source->getInitialValue(kind, from, &value, index)
                                     : source->getValue(kind, from, &value, index);
        // A value that could not be read is not made up.
        if (SUCCEEDED(read)) {
            target->setValue(kind, to, value, index, 0, true);
        }
    };
    for (uint16_t i = 0; i < kMorphNameSize; ++i) {
        copy(kMorphSystemName, sourceUnit, targetUnit, i);
    }
    for (uint16_t j = 0; j < kMorphColumns; ++j) {
        for (uint16_t s = 0; s < kMorphSlots; ++s) {
            // The slots of all units lie in one row per column kind, so a unit's slots start at
            // unit * kMorphSlots.
            copy(uint16_t(kMorphFirstSlotKind + j), uint16_t(sourceUnit * kMorphSlots + s),
                uint16_t(targetUnit * kMorphSlots + s), 0);
        }
    }
    // Morph goes first because it moves compressor and EQ parameters; the individual values
    // written after it then stand. The loop below skips it so that it is not applied again over
    // them.
    copy(kFxMorphValue, sourceUnit, targetUnit, 0);
    for (uint16_t kind = kFirstStripKind; kind <= kLastStripKind; ++kind) {
        if (kind != kFxMorphValue) {
            copy(kind, sourceUnit, targetUnit, 0);
        }
    }
    return useInitial;
}

std::string wideToDisplayText(const char16_t* text)
{
    std::string out;
    for (std::size_t i = 0; text && text[i] && out.size() < 255; ++i) {
        if (text[i] == u'\u221E') {
            out += "INF";
        } else {
            out += char(uint8_t(text[i]));
        }
    }
    // "INF" adds three characters at once, so a text of 254 can grow to 257 before this cut.
    if (out.size() > 255) {
        out.resize(255);
    }
    return out;
}

// Turns the server's text for a raw value into a number: "2.00k" on a frequency parameter splits
// into 2.00 and "k" and gives 2000. Text that doesn't parse, or has an unexpected suffix, gives
// raw back.
double deviceValueNumber(IQBMemAPI* server, uint16_t unit, int32_t parameter, int32_t raw)
{
    const int32_t kind = deviceAddress(parameter);
    if (!server || kind < 0 || kind >= kDeviceKindCount) {
        return raw;
    }
    char16_t* wide = nullptr;
    if (server->getValueText(uint16_t(kind), unit, raw, &wide) != S_OK || !wide) {
        qb::framework::taskMemFree(wide);
        return raw;
    }
    const std::string text = wideToDisplayText(wide);
    qb::framework::taskMemFree(wide);

    const std::string_view s = trimmed(text);
    const std::size_t n = leadingNumber(s);
    const std::string_view rest = trimmed(s.substr(n));
    if (n == 0) {
        // An infinite ratio has no leading digits, so it is recognised here and stands as 3000.
        return parameter == kRatio && text::asciiEqualsNoCase(rest, "INF") ? 3000.0 : double(raw);
    }
    const auto number = text::parseDecimal(s.substr(0, n));
    if (!number) {
        return raw;
    }
    if (rest.empty()) {
        return *number;
    }
    if (isFrequency(parameter) && text::asciiEqualsNoCase(rest, "k")) {
        return *number * 1000.0;
    }
    return raw;
}

void readMorphName(IQBMemAPI* server, uint16_t unit, MorphName& name)
{
    name = {};
    if (!server) {
        return;
    }
    // One element more than the loop can fill, so the text stays zero-terminated even when no
    // terminator is read.
    char read[kMorphNameSize + 1] = {};
    for (uint16_t i = 0; i < kMorphNameSize; ++i) {
        int32_t value = 0;
        if (server->getValue(kMorphSystemName, unit, &value, i) != S_OK || value == 0) {
            break;
        }
        read[i] = char(uint8_t(value));
    }
    // A name that fills all 256 elements is cut to what the buffer holds.
    name = morphName(read);
}

void readMorphId(IQBMemAPI* server, uint16_t unit, std::array<uint8_t, 4>& id)
{
    id = {};
    if (!server) {
        return;
    }
    for (uint16_t i = 0; i < 4; ++i) {
        int32_t value = 0;
        // A byte that can't be read stays 0 and the remaining ones are still tried.
        if (server->getValue(kMorphSystemId, unit, &value, i) == S_OK) {
            id[i] = uint8_t(value);
        }
    }
}

int32_t sendMorphBlock(
    IQBMemAPI* server, uint16_t unit, const char* name, const uint8_t* block, int64_t size, bool recompute)
{
    if (!server) {
        return kMorphBlockNoDevice;
    }
    MorphWrites writes {};
    // The whole block is built before anything is sent, so a bad name or block returns its error
    // with the device untouched.
    if (const MorphBlockResult built = buildMorphParameterWrites(name, block, size, unit, writes);
        built != kMorphBlockOk) {
        return built;
    }
    // The end record's value 1 asks the server to report the block only.
    writes.back().value = recompute ? 0 : 1;
    return server->setMorphingTable(writes.data()) == S_OK ? kMorphBlockOk : kMorphBlockSendFailed;
}

// Only S_OK counts as edited; S_FALSE, though a success code, means no here.
bool isMorphEdited(IQBMemAPI* server, uint16_t unit)
{
    return server && server->isMorphEdited(unit) == S_OK;
}

} // namespace qb::chstrip
