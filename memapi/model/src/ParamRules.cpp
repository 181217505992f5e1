/*
 * Carries out the side effects of a parameter write once ParamMemoryModel has stored the new
 * value. The descriptor's ruleSelector decides what runs: a negative one looks up a rule by
 * address, a positive one runs a rule for each matching bit. Rules change other parameters through
 * setRaw, which checks no bounds and starts no further rules, and raise flags in separate mark
 * calls. Block bits and categories go back in marks for writeInstance to merge.
 */
#include "ParamRules.h"

#include "memapi/model/ParamTable.h"

#include <algorithm>

namespace qb::mem {
namespace {

using Rule = int (*)(ParamMemoryModel&, const RuleCall&, WriteMarks&);

struct RegisteredRule {
    std::uint16_t address;
    Rule rule;
};

// Rules looked up by address for a ruleSelector of -1.
const RegisteredRule kRegistered[] = {
    { ChPairOnf, &ParamRules::pairing },
    { ChFaderLinkOnf, &ParamRules::faderLink },
    { FxMorphValue, &ParamRules::morphPosition },
    { FxRevType, &ParamRules::reverbType },
    { GtrFxType, &ParamRules::guitarType },
};

struct MaskRule {
    std::int32_t bit;
    Rule rule;
};

// Rules run for every set bit of a positive ruleSelector (bit 1 names none).
const MaskRule kMaskRules[] = {
    { 2, &ParamRules::solo },
    { 4, &ParamRules::sampleRate },
};

// Refusals that leave the wanted state (nothing there to remove, already in place).
int treatRefusalsAsDone(int status)
{
    // Lets pairing report success for these two outcomes; other statuses pass through unchanged.
    return (status == effectStatus(EffectNothingToRemove) || status == effectStatus(EffectRefusedHeld))
        ? 0
        : status;
}

// Field order must match the rows of kReverbDefaults, which are filled by position.
struct ReverbDefaults {
    std::uint8_t time, diff, iniDly, hpf, lpf, roomSize, highRatio, lowRatio, decay, lowFreq;
};

// Indexed directly by the reverb type, 0 to 2; choosing type 1, for example, sets the time to 6.
constexpr ReverbDefaults kReverbDefaults[3] = {
    { 23, 10, 2, 4, 50, 29, 8, 12, 27, 32 }, // hall
    { 6, 8, 2, 6, 47, 15, 7, 11, 15, 32 }, // room
    { 21, 8, 2, 12, 52, 18, 9, 10, 5, 32 }, // plate
};

// Each guitar type owns a block of this many consecutive addresses, the first starting at
// GtrFxCleanBlend.
constexpr unsigned kAmpParams = 18;

} // namespace

int ParamRules::run(ParamMemoryModel& m, const RuleCall& call, WriteMarks& marks)
{
    const std::int32_t selector = call.descriptor.ruleSelector;
    if (selector < 0) {
        for (const RegisteredRule& r : kRegistered)
            if (r.address == call.descriptor.address)
                return r.rule(m, call, marks);
        // A negative selector with no registered address is not an error.
        return StatusOk;
    }
    int status = StatusOk;
    // Rules run in table order: selector 6 has bits 2 and 4, so solo runs first and then
    // sampleRate.
    for (const MaskRule& r : kMaskRules)
        if (selector & r.bit)
            status |= r.rule(m, call, marks);
    return status;
}

int ParamRules::pairing(ParamMemoryModel& m, const RuleCall& call, WriteMarks& marks)
{
    // The write may come from either side: for channel 4 or 5, even is 4 and odd is 5. When
    // pairing, the even channel is the source.
    const unsigned even = call.channel & ~1u;
    const unsigned odd = even + 1;
    const std::uint32_t extra = call.extraMask;
    const bool pairing = call.newValue != 0;

    if (!pairing) {
        m.setRaw(ChPairOnf, even, 0);
        m.setRaw(ChPairOnf, odd, 0);
    } else {
        // Read before the loop, which can overwrite the odd channel's link switch. The level is
        // copied only if the odd channel was linked beforehand.
        const bool oddLinked = m.raw(ChFaderLinkOnf, odd) == 1;
        m.setRaw(ChPairOnf, even, 1);
        m.setRaw(ChPairOnf, odd, 1);
        for (const ParamDescriptor& d : paramTable()) {
            if (d.group != InputChannelGroup)
                continue;
            switch (d.address) {
            case ChPairOnf:
            case ChPhaseOnf:
            case ChSendMixBus1Pan:
            case ChFxInsPrePatch:
            case ChFxInsPostPatch:
            case ChGtrFxInsPrePatch:
            case ChGtrFxInsPostPatch:
                continue; // the odd channel keeps its own
            case ChSendMixBus1Level:
                if (!oddLinked)
                    continue;
                break;
            default:
                break;
            }
            const bool changed = m.setRaw(d.address, odd, m.raw(d.address, even));
            // The copied link switch is not among the marks below; its controls must still hear.
            if (changed && d.address == ChFaderLinkOnf)
                m.mark(ChFaderLinkOnf, odd, extra);
        }
    }
    // Both channels are marked whether or not their bytes changed.
    for (const std::uint16_t a : { ChPairOnf, ChHpfOnf, ChHpfFreq, ChSendMixBus1SoloOnf, ChSendMixBus1Onf,
             ChSendFxBusOnf, ChSendMixBus1Level, ChSendFxBusLevel }) {
        m.mark(a, even, extra);
        m.mark(a, odd, extra);
    }
    marks.blockBits |= 0xFF;

    int status = StatusOk;
    if (!pairing) {
        // A stereo strip becomes two mono strips with the same settings.
        for (const unsigned ch : { even, odd }) {
            unsigned point = 0;
            const int slot = m.stripSlotOf(ch, point);
            if (slot < 0)
                continue;
            // Saved first, because the strip is removed next and then inserted again from this
            // copy, at the point that stripSlotOf filled in.
            const ChannelStripState state = m.saveStrip(static_cast<unsigned>(slot));
            m.removeChannelStrip(ch, extra, true, marks);
            status = treatRefusalsAsDone(m.insertChannelStrip(ch, point, extra, &state, marks));
        }
    } else {
        unsigned point = 0;
        const int slot = m.stripSlotOf(even, point);
        ChannelStripState state;
        // Only the even channel's strip carries over into the pair. Its settings must be saved
        // before both strips are removed; if it no longer fits afterwards, none is inserted.
        if (slot >= 0)
            state = m.saveStrip(static_cast<unsigned>(slot));
        m.removeChannelStrip(even, extra, true, marks);
        m.removeChannelStrip(odd, extra, true, marks);
        if (slot >= 0
            && m.checkEffectResource(EffectKindChannelStrip, static_cast<std::uint16_t>(even))
                == ResourceFits)
            m.insertChannelStrip(even, point, extra, &state, marks);
        m.removeGuitarEffect(even, extra, marks);
        status = treatRefusalsAsDone(m.removeGuitarEffect(odd, extra, marks));
    }
    marks.categories |= kAllCategories;
    marks.blockBits |= 0x200 | (pairing ? 0x4000 : 0);
    // Pairing can change solo switches by copying, so the system solo state is worked out again
    // from the stored values.
    solo(m, call, marks);
    return status;
}

int ParamRules::faderLink(ParamMemoryModel& m, const RuleCall& call, WriteMarks& marks)
{
    const unsigned c = call.channel;
    const unsigned partner = c ^ 1u;
    const std::int32_t on = call.newValue == 1 ? 1 : 0;
    // Values other than 0 and 1 change no parameter, though the marks at the end are still raised.
    if (call.newValue == 1 || call.newValue == 0) {
        m.setRaw(ChFaderLinkOnf, c, on);
        if (m.setRaw(ChFaderLinkOnf, partner, on))
            m.mark(ChFaderLinkOnf, partner, call.extraMask);
        // In a pair the partner takes over the level of the channel whose switch was written:
        // linking channel 3 sets channel 2's level from 3. Unlinking leaves both levels alone.
        if (on && m.raw(ChPairOnf, c) != 0) {
            m.setRaw(ChSendMixBus1Level, partner, m.raw(ChSendMixBus1Level, c));
            m.mark(ChSendMixBus1Level, c, call.extraMask);
            m.mark(ChSendMixBus1Level, partner, call.extraMask);
        }
    }
    marks.categories |= kAllCategories;
    marks.blockBits |= 0xFF;
    return StatusOk;
}

int ParamRules::morphPosition(ParamMemoryModel& m, const RuleCall& call, WriteMarks& marks)
{
    const unsigned strip = call.channel;
    const std::int32_t v = call.newValue;
    unsigned lower = 0;
    unsigned upper = 0;
    double fraction = 0.0;
    if (v != 0) {
        // Slots lie 15 steps apart. Position 20 gives x = 1.33, so lower is 1, upper is 2 if that
        // slot exists, and the fraction is one third; values 10 and 20 then mix to 13.33, stored
        // as 13.
        const double x = v / 15.0;
        const double whole = static_cast<double>(static_cast<std::int64_t>(x));
        lower = static_cast<unsigned>(whole);
        if (lower + 1 >= kMorphSlotsPerStrip) {
            // At the far end both sides are the last slot, so the fraction has no effect and no
            // read runs into the next strip's slots.
            lower = upper = kMorphSlotsPerStrip - 1;
        } else {
            upper = lower + 1;
        }
        fraction = x - whole;
    }
    const unsigned base = strip * kMorphSlotsPerStrip;
    const auto targets = morphControlledParams();
    for (unsigned i = 0; i < kMorphValueCount; ++i) {
        // The slot parameters have consecutive addresses, and morphControlledParams must list its
        // targets in the same order, or values land in the wrong parameter.
        const auto slotParam = static_cast<std::uint16_t>(MorphCompAttack + i);
        const double lo = m.raw(slotParam, base + lower);
        const double hi = m.raw(slotParam, base + upper);
        const double mixed = lo + (hi - lo) * fraction;
        const ParamDescriptor& target = *paramDescriptor(targets[i]);
        const auto truncated = static_cast<std::int32_t>(mixed);
        // Clamped here because setRaw would store an out-of-range value as it is.
        m.setRaw(target.address, strip, std::clamp(truncated, target.min, target.max));
        m.mark(target.address, strip, call.extraMask);
    }
    marks.categories |= kAllCategories;
    marks.blockBits |= 0x200;
    return StatusOk;
}

int ParamRules::reverbType(ParamMemoryModel& m, const RuleCall& call, WriteMarks& marks)
{
    // Writing the same type again leaves edited reverb values alone, even under WriteForce. The
    // range test also keeps the table index valid.
    if (call.newValue == call.oldValue || call.newValue < 0 || call.newValue > 2)
        return StatusOk;
    const ReverbDefaults& r = kReverbDefaults[call.newValue];
    const std::pair<std::uint16_t, std::uint8_t> values[] = {
        { FxRevTime, r.time },
        { FxRevDiff, r.diff },
        { FxRevIniDly, r.iniDly },
        { FxRevHpf, r.hpf },
        { FxRevLpf, r.lpf },
        { FxRevRoomSize, r.roomSize },
        { FxRevHighRatio, r.highRatio },
        { FxRevLowRatio, r.lowRatio },
        { FxRevDecay, r.decay },
        { FxRevLowFreq, r.lowFreq },
    };
    for (const auto& [address, value] : values) {
        m.setRaw(address, 0, value);
        m.mark(address, 0, call.extraMask);
    }
    marks.categories |= kAllCategories;
    marks.blockBits |= 0x400;
    return StatusOk;
}

int ParamRules::guitarType(ParamMemoryModel& m, const RuleCall& call, WriteMarks& marks)
{
    if (call.newValue == call.oldValue || call.newValue < 0 || call.newValue > 3)
        return StatusOk;
    // Only the chosen type's block is reset: type 2 covers offsets 36 to 53 from GtrFxCleanBlend,
    // and the other types keep their settings. Every address in the block needs a descriptor,
    // since its default is read directly.
    const auto first = static_cast<std::uint16_t>(GtrFxCleanBlend + kAmpParams * call.newValue);
    for (std::uint16_t a = first; a < first + kAmpParams; ++a) {
        m.setRaw(a, 0, paramDescriptor(a)->defaultValue);
        m.mark(a, 0, call.extraMask);
    }
    marks.categories |= kAllCategories;
    marks.blockBits |= 0x4000;
    return StatusOk;
}

// Uses the stored switches, not call.newValue, which is why pairing can call it too. Switching one
// solo off leaves the system solo on while another is still set.
int ParamRules::solo(ParamMemoryModel& m, const RuleCall& call, WriteMarks& marks)
{
    bool any = m.raw(DawSendMixBus1SoloOnf, 0) != 0;
    for (unsigned ch = 0; ch < kInputChannels; ++ch)
        any = any || m.raw(ChSendMixBus1SoloOnf, ch) != 0;
    // The flag and block bit are raised only when the combined state flips, not for a second solo
    // on top of a first.
    if (m.setRaw(SysSoloOnf, 0, any ? 1 : 0)) {
        m.mark(SysSoloOnf, 0, call.extraMask);
        marks.blockBits |= 0x10000;
    }
    marks.categories |= kAllCategories;
    return StatusOk;
}

int ParamRules::sampleRate(ParamMemoryModel& m, const RuleCall& call, WriteMarks& marks)
{
    // A new value of 3 changes nothing; 4 or more removes all effects.
    if (call.newValue >= 4)
        m.removeAllEffects(call.extraMask, marks);
    return StatusOk;
}

} // namespace qb::mem
