// Channel-strip slots and the guitar effect: insertion, removal and the DSP budget.
#include "memapi/model/ParamMemoryModel.h"
#include "memapi/model/ParamTable.h"

#include <algorithm>

namespace qb::mem {

namespace {

// Places channel strips and the guitar effect on input channels and keeps the four strip slots in
// order. The insert parameters in the image are the only record of who holds what: each operation
// derives a slot map from them, edits a copy while moving strip settings, and hands both maps to
// finishSlots, which writes the new slot numbers and marks what changed. Refusals are decided
// before the first write. Strips of paired channels go in front of the others, and the guitar
// effect needs two slots to stay free, though it occupies none.
constexpr unsigned kSlots = 4;
constexpr std::uint32_t kStripBlockBits = 0x201;
constexpr std::uint32_t kGuitarBlockBits = 0x4001;

std::uint16_t insertParam(unsigned point)
{
    return point == 0 ? ChFxInsPrePatch : ChFxInsPostPatch;
}
std::uint16_t guitarParam(unsigned point)
{
    return point == 0 ? ChGtrFxInsPrePatch : ChGtrFxInsPostPatch;
}

} // namespace

// Owner channel and insert point of each slot; owner -1 = free.
struct ParamMemoryModel::SlotMap {
    // Indexed by slot 0 to 3, while the insert parameters store the slot plus one, which leaves 0
    // for "no strip".
    std::array<int, kSlots> owner { -1, -1, -1, -1 };
    std::array<int, kSlots> point { 0, 0, 0, 0 };
    bool sameEntry(const SlotMap& o, unsigned k) const
    {
        return owner[k] == o.owner[k] && point[k] == o.point[k];
    }
};

// Inverts the insert parameters: channel 1 with 3 in its post parameter gives owner[2] = 1 and
// point[2] = 1. Values outside 1 to 4 are ignored, and when two parameters name the same slot the
// one read later wins.
ParamMemoryModel::SlotMap ParamMemoryModel::slotMap() const
{
    SlotMap map;
    for (unsigned ch = 0; ch < kInputChannels; ++ch) {
        for (unsigned point = 0; point < 2; ++point) {
            const std::int32_t v = raw(insertParam(point), ch);
            if (v >= 1 && v <= static_cast<std::int32_t>(kSlots)) {
                map.owner[v - 1] = static_cast<int>(ch);
                map.point[v - 1] = static_cast<int>(point);
            }
        }
    }
    return map;
}

// Looks at the pre parameter first, so it wins when both hold a slot number. A stored 3 returns
// slot 2; on -1, `point` is left untouched.
int ParamMemoryModel::stripSlotOf(unsigned channel, unsigned& point) const
{
    for (unsigned p = 0; p < 2; ++p) {
        const std::int32_t v = raw(insertParam(p), channel);
        if (v >= 1 && v <= static_cast<std::int32_t>(kSlots)) {
            point = p;
            return v - 1;
        }
    }
    return -1;
}

int ParamMemoryModel::guitarOwner() const
{
    int owner = -1; // several owners cannot happen through these operations; the last one counts
    for (unsigned ch = 0; ch < kInputChannels; ++ch)
        if (raw(ChGtrFxInsPrePatch, ch) == 1 || raw(ChGtrFxInsPostPatch, ch) == 1)
            owner = static_cast<int>(ch);
    return owner;
}

bool ParamMemoryModel::isPaired(unsigned channel) const
{
    return raw(ChPairOnf, channel) != 0;
}

// Entry 2 x channel + point, so entry 5 is channel 2, post. Operations take this snapshot before
// their first write so that finishSlots can tell which parameters changed.
std::array<std::int32_t, 8> ParamMemoryModel::insertParams() const
{
    std::array<std::int32_t, 8> p {};
    for (unsigned ch = 0; ch < kInputChannels; ++ch) {
        p[2 * ch] = raw(ChFxInsPrePatch, ch);
        p[2 * ch + 1] = raw(ChFxInsPostPatch, ch);
    }
    return p;
}

// Copies settings, link flag and map entry. The source slot and its entry stay as they were, so
// the caller has to overwrite or free them, and the owner's insert parameter keeps the old number
// until finishSlots runs.
void ParamMemoryModel::moveSlot(SlotMap& map, unsigned from, unsigned to)
{
    const ChannelStripState s = saveStrip(from);
    const std::int32_t link = raw(FxStereoLinkOnf, from);
    loadStrip(to, s);
    // loadStrip keeps the target's link flag, so the source's flag has to be set separately.
    setRaw(FxStereoLinkOnf, to, link);
    map.owner[to] = map.owner[from];
    map.point[to] = map.point[from];
}

// Compares the maps slot by slot. A slot whose owner or point differs gets its number written to
// its new owner and its strip parameters marked. `before` and `params` must date from before the
// operation's first write, or changes go unmarked.
void ParamMemoryModel::finishSlots(const SlotMap& before, const SlotMap& after,
    const std::array<std::int32_t, 8>& params, std::uint32_t extraMask, WriteMarks& marks)
{
    for (unsigned k = 0; k < kSlots; ++k) {
        if (after.sameEntry(before, k))
            continue;
        // A freed slot has no owner to write to; the removing method has already zeroed the insert
        // parameters.
        if (after.owner[k] >= 0)
            setRaw(insertParam(static_cast<unsigned>(after.point[k])), static_cast<unsigned>(after.owner[k]),
                static_cast<std::int32_t>(k + 1));
        for (std::uint16_t a = FxStereoLinkOnf; a <= FxEqPeqGain; ++a)
            mark(a, k, extraMask);
    }
    // Read after the slot numbers were written, so the insert parameter of a strip that only
    // shifted to another slot is marked too.
    const std::array<std::int32_t, 8> now = insertParams();
    for (unsigned i = 0; i < now.size(); ++i)
        if (now[i] != params[i])
            mark(insertParam(i % 2), i / 2, extraMask);
    marks.categories |= kAllCategories;
    marks.blockBits |= kStripBlockBits;
}

// A channel that already holds a strip at the other point has it moved there with its settings
// kept, and `source` is not used. Otherwise a new strip, or two for a paired channel, goes in
// right behind the last stereo slot, filled from `source` or with defaults when that is null.
int ParamMemoryModel::insertChannelStrip(unsigned channel, unsigned point, std::uint32_t extraMask,
    const ChannelStripState* source, WriteMarks& marks)
{
    if (channel >= kInputChannels || point > 1)
        return StatusBadArgument;
    if (raw(SysFsCode, 0) >= 4)
        return effectStatus(EffectRefusedHeld);

    const std::array<std::int32_t, 8> params = insertParams();
    const SlotMap before = slotMap();
    SlotMap after = before;
    const bool paired = isPaired(channel);
    // Clearing bit 0 gives the first channel of the pair: 3 becomes 2.
    const unsigned even = channel & ~1u;

    unsigned heldPoint = 0;
    if (stripSlotOf(channel, heldPoint) >= 0) {
        if (heldPoint == point)
            return effectStatus(EffectRefusedHeld);
        // Move between insert points: the strip keeps its slot.
        const unsigned first = paired ? even : channel;
        const unsigned last = paired ? even + 1 : channel;
        for (unsigned ch = first; ch <= last; ++ch) {
            unsigned p = 0;
            const int slot = stripSlotOf(ch, p);
            if (slot < 0 || p == point)
                continue;
            setRaw(insertParam(p), ch, 0);
            setRaw(insertParam(point), ch, slot + 1);
            // The new point alone makes the entry differ from `before`, so finishSlots marks this
            // slot.
            after.point[static_cast<unsigned>(slot)] = static_cast<int>(point);
        }
        finishSlots(before, after, params, extraMask, marks);
        return effectStatus(EffectDone);
    }

    unsigned freeSlots = 0;
    unsigned stereoEnd = 0;
    // stereoEnd becomes one past the last slot owned by a paired channel, or stays 0 when there is
    // none.
    for (unsigned k = 0; k < kSlots; ++k) {
        if (before.owner[k] < 0)
            ++freeSlots;
        else if (isPaired(static_cast<unsigned>(before.owner[k])))
            stereoEnd = k + 1;
    }
    const int guitar = guitarOwner();
    const bool guitarUsed = guitar >= 0;
    if (!paired) {
        // The guitar effect counts as two slots on top of the strip's own one, hence 1 + 2 = 3
        // here and 2 + 2 = 4 for a pair below.
        const unsigned need = guitarUsed ? 3 : 1;
        if (freeSlots < need) {
            // The guitar sits on this very channel, so the caller is told about that conflict
            // instead of a lack of units.
            if (guitarUsed && freeSlots == 2 && guitar == static_cast<int>(channel))
                return effectStatus(EffectHoldsGuitar);
            return effectStatus(EffectNoUnits);
        }
    } else if (freeSlots < (guitarUsed ? 4u : 2u)) {
        return effectStatus(EffectNoUnits);
    }
    if (guitar == static_cast<int>(channel))
        return effectStatus(EffectHoldsGuitar);

    // The gap is opened from the highest slot down, so no strip is overwritten before it has been
    // copied. With a stereo pair in slots 0 and 1 and a mono strip in slot 2, a new mono strip
    // moves slot 2 to slot 3 and takes slot 2 itself.
    const unsigned width = paired ? 2 : 1;
    // A client or a blob can write insert slots that no effect command produces, with a
    // stereo strip at the end; then there is no room behind the stereo strips.
    if (stereoEnd + width > kSlots)
        return effectStatus(EffectNoUnits);
    // Stereo strips stay packed in front of the mono ones: open a gap at the stereo end.
    for (int k = static_cast<int>(kSlots - 1 - width); k >= static_cast<int>(stereoEnd); --k)
        moveSlot(after, static_cast<unsigned>(k), static_cast<unsigned>(k) + width);
    for (unsigned i = 0; i < width; ++i) {
        const unsigned slot = stereoEnd + i;
        // Set explicitly because loadStrip and resetStrip both leave the slot's link flag as it
        // is.
        setRaw(FxStereoLinkOnf, slot, paired ? 1 : 0);
        if (source)
            loadStrip(slot, *source);
        else
            resetStrip(slot);
        after.owner[slot] = static_cast<int>(paired ? even + i : channel);
        after.point[slot] = static_cast<int>(point);
    }
    finishSlots(before, after, params, extraMask, marks);
    return effectStatus(EffectDone);
}

// Frees the strip and closes the gap behind it. A paired channel loses the strips of both channels
// unless `single` is set, which treats the channel as if it were mono.
int ParamMemoryModel::removeChannelStrip(
    unsigned channel, std::uint32_t extraMask, bool single, WriteMarks& marks)
{
    if (channel >= kInputChannels)
        return StatusBadArgument;
    unsigned point = 0;
    const int held = stripSlotOf(channel, point);
    if (held < 0)
        return effectStatus(EffectNothingToRemove);
    const auto slot = static_cast<unsigned>(held);

    const std::array<std::int32_t, 8> params = insertParams();
    const SlotMap before = slotMap();
    SlotMap after = before;
    if (isPaired(channel) && !single) {
        const unsigned even = channel & ~1u;
        // A pair in slots 0 and 1 is replaced by whatever slots 2 and 3 hold; a pair already in 2
        // and 3 needs no move. Either way the last two slots end up free.
        if (slot < 2) {
            moveSlot(after, 2, 0);
            moveSlot(after, 3, 1);
        }
        for (const unsigned k : { 3u, 2u }) {
            resetStrip(k);
            after.owner[k] = -1;
        }
        for (const unsigned ch : { even, even + 1 }) {
            setRaw(ChFxInsPrePatch, ch, 0);
            setRaw(ChFxInsPostPatch, ch, 0);
        }
    } else {
        // Lowest slot first, so each strip moves into a slot already copied or given up. Removing
        // slot 1 moves 2 to 1 and 3 to 2, then frees slot 3.
        for (unsigned k = slot + 1; k < kSlots; ++k)
            moveSlot(after, k, k - 1);
        resetStrip(kSlots - 1);
        after.owner[kSlots - 1] = -1;
        setRaw(ChFxInsPrePatch, channel, 0);
        setRaw(ChFxInsPostPatch, channel, 0);
    }
    // Must follow the zeroing of the insert parameters, as it marks them by comparing their
    // present values with `params`.
    finishSlots(before, after, params, extraMask, marks);
    return effectStatus(EffectDone);
}

// Moving the effect to the channel's other insert point keeps its settings. A new placement needs
// an unpaired channel without a strip, no guitar effect elsewhere and two free slots, and starts
// from the default settings.
int ParamMemoryModel::insertGuitarEffect(
    unsigned channel, unsigned point, std::uint32_t extraMask, WriteMarks& marks)
{
    if (channel >= kInputChannels || point > 1)
        return StatusBadArgument;
    if (raw(SysFsCode, 0) >= 4)
        return effectStatus(EffectRefusedHeld);
    if (raw(guitarParam(point), channel) == 1)
        return effectStatus(EffectRefusedHeld);

    std::array<std::int32_t, kInputChannels * 2> before {};
    for (unsigned ch = 0; ch < kInputChannels; ++ch)
        for (unsigned p = 0; p < 2; ++p)
            before[2 * ch + p] = raw(guitarParam(p), ch);

    bool reset = false;
    if (raw(guitarParam(1 - point), channel) == 1) {
        setRaw(guitarParam(1 - point), channel, 0);
        // A paired channel may not hold the guitar effect at all: moving it takes it away.
        setRaw(guitarParam(point), channel, isPaired(channel) ? 0 : 1);
    } else {
        if (isPaired(channel))
            return effectStatus(EffectRefusedType);
        if (guitarOwner() >= 0)
            return effectStatus(EffectNoUnits);
        const SlotMap map = slotMap();
        const auto freeSlots = static_cast<unsigned>(std::ranges::count(map.owner, -1));
        unsigned p = 0;
        const bool holdsStrip = stripSlotOf(channel, p) >= 0;
        // With one slot free and a strip on this channel, giving up that strip would make the two
        // slots needed, so the strip is named as the obstacle. With no slot free even that would
        // not be enough.
        if (freeSlots < 2)
            return effectStatus(freeSlots == 1 && holdsStrip ? EffectHoldsStrip : EffectNoUnits);
        if (holdsStrip)
            return effectStatus(EffectHoldsStrip);
        resetGuitarEffect();
        setRaw(guitarParam(point), channel, 1);
        reset = true;
    }

    // The effect's own parameters are marked only after a reset; a move leaves them unchanged.
    if (reset)
        for (const ParamDescriptor& d : paramTable())
            if (d.group == GuitarEffectGroup)
                mark(d.address, 0, extraMask);
    for (unsigned ch = 0; ch < kInputChannels; ++ch)
        for (unsigned p = 0; p < 2; ++p)
            if (raw(guitarParam(p), ch) != before[2 * ch + p])
                mark(guitarParam(p), ch, extraMask);
    marks.categories |= kAllCategories;
    marks.blockBits |= kGuitarBlockBits;
    return effectStatus(EffectDone);
}

// Puts the effect's settings back to their defaults and marks all of them, whether or not a value
// differed.
int ParamMemoryModel::removeGuitarEffect(unsigned channel, std::uint32_t extraMask, WriteMarks& marks)
{
    if (channel >= kInputChannels)
        return StatusBadArgument;
    if (raw(ChGtrFxInsPrePatch, channel) != 1 && raw(ChGtrFxInsPostPatch, channel) != 1)
        return effectStatus(EffectNothingToRemove);
    resetGuitarEffect();
    for (const ParamDescriptor& d : paramTable())
        if (d.group == GuitarEffectGroup)
            mark(d.address, 0, extraMask);
    for (unsigned p = 0; p < 2; ++p)
        if (setRaw(guitarParam(p), channel, 0))
            mark(guitarParam(p), channel, extraMask);
    marks.categories |= kAllCategories;
    marks.blockBits |= kGuitarBlockBits;
    return effectStatus(EffectDone);
}

void ParamMemoryModel::removeAllEffects(std::uint32_t extraMask, WriteMarks& marks)
{
    // Slot numbers loaded from a damaged scene may name one slot twice or give a channel two
    // slots; removing one strip can then move another onto a channel already visited. Repeat
    // a few rounds, then clear whatever still names a slot.
    for (unsigned round = 0; round < 2 * kSlots; ++round) {
        bool removed = false;
        for (unsigned ch = 0; ch < kInputChannels; ++ch) {
            unsigned point = 0;
            if (stripSlotOf(ch, point) >= 0) {
                removeChannelStrip(ch, extraMask, false, marks);
                removed = true;
            }
        }
        if (!removed)
            break;
    }
    // This sweep also clears values outside 1 to 4, which stripSlotOf does not count as a held
    // slot.
    for (unsigned ch = 0; ch < kInputChannels; ++ch)
        for (unsigned point = 0; point < 2; ++point)
            if (setRaw(insertParam(point), ch, 0)) {
                mark(insertParam(point), ch, extraMask);
                marks.categories |= kAllCategories;
                marks.blockBits |= kStripBlockBits;
            }
    // Tests each channel itself, since guitarOwner would name only the last of several owners.
    for (unsigned ch = 0; ch < kInputChannels; ++ch)
        if (raw(ChGtrFxInsPrePatch, ch) == 1 || raw(ChGtrFxInsPostPatch, ch) == 1)
            removeGuitarEffect(ch, extraMask, marks);
}

// A refused operation leaves `marks` empty, so the notify mask gains nothing. WriteModeInterface
// (6) contains the notify bit (4) and therefore notifies as well.
int ParamMemoryModel::insertEffect(int kind, std::uint16_t channel, std::uint8_t point, std::uint16_t mode)
{
    WriteMarks marks;
    int status = effectStatus(EffectRefusedType);
    if (kind == EffectKindChannelStrip)
        status = insertChannelStrip(channel, point, 0, nullptr, marks);
    else if (kind == EffectKindGuitar)
        status = insertGuitarEffect(channel, point, 0, marks);
    if (mode & WriteModeNotify)
        notifyMask_ |= marks.blockBits;
    return status;
}

// Passes `single` as false, so removing the strip of a paired channel takes away its partner's
// too.
int ParamMemoryModel::removeEffect(int kind, std::uint16_t channel, std::uint16_t mode)
{
    WriteMarks marks;
    int status = effectStatus(EffectRefusedType);
    if (kind == EffectKindChannelStrip)
        status = removeChannelStrip(channel, 0, false, marks);
    else if (kind == EffectKindGuitar)
        status = removeGuitarEffect(channel, 0, marks);
    if (mode & WriteModeNotify)
        notifyMask_ |= marks.blockBits;
    return status;
}

// Answers from the stored parameters without changing anything. It takes no insert point, so a
// channel holding the requested kind at either point counts as held, even where the insert methods
// would move the effect.
std::uint32_t ParamMemoryModel::checkEffectResource(std::uint16_t kind, std::uint16_t channel) const
{
    if (kind > EffectKindGuitar || channel >= kInputChannels)
        return ResourceRefused;
    const bool rateTooHigh = raw(SysFsCode, 0) >= 4;
    // Indexed by the stored slot number, 1 to 4; entry 0 stays unused.
    std::array<int, kSlots + 1> unitOwner { -1, -1, -1, -1, -1 };
    int guitar = -1;
    for (unsigned ch = 0; ch < kInputChannels; ++ch) {
        for (const std::uint16_t a : { ChFxInsPrePatch, ChFxInsPostPatch }) {
            const std::int32_t v = raw(a, ch);
            if (v >= 1 && v <= static_cast<std::int32_t>(kSlots))
                unitOwner[static_cast<std::size_t>(v)] = static_cast<int>(ch);
        }
        if (raw(ChGtrFxInsPrePatch, ch) == 1 || raw(ChGtrFxInsPostPatch, ch) == 1)
            guitar = static_cast<int>(ch);
    }
    unsigned freeUnits = 0;
    bool holdsStrip = false;
    for (unsigned u = 1; u <= kSlots; ++u) {
        if (unitOwner[u] < 0)
            ++freeUnits;
        else if (unitOwner[u] == static_cast<int>(channel))
            holdsStrip = true;
    }
    const bool paired = raw(ChPairOnf, channel) != 0;
    const int c = static_cast<int>(channel);

    if (kind == EffectKindChannelStrip) {
        if (rateTooHigh)
            return ResourceRateOrHeld;
        if (raw(ChFxInsPrePatch, channel) != 0 || raw(ChFxInsPostPatch, channel) != 0)
            return ResourceRateOrHeld;
        // A mono strip needs 1 unit without a guitar effect, 2 when the guitar is on this channel
        // and 3 when it is on another. With the guitar on channel 0 and two units free, channel 0
        // gets ResourceReplacesOther and an unpaired channel 1 gets ResourceNoUnits.
        const unsigned need = paired ? (guitar < 0 ? 2 : 4) : (guitar < 0 ? 1 : (guitar == c ? 2 : 3));
        if (freeUnits < need)
            return ResourceNoUnits;
        return guitar == c ? ResourceReplacesOther : ResourceFits;
    }
    if (rateTooHigh)
        return ResourceRateOrHeld;
    if (raw(ChGtrFxInsPrePatch, channel) != 0 || raw(ChGtrFxInsPostPatch, channel) != 0)
        return ResourceRateOrHeld;
    if (paired)
        return ResourceRefused;
    if (guitar >= 0 && guitar != c)
        return ResourceNoUnits;
    // The unit of the strip being replaced counts towards the two needed, so one more free unit is
    // enough.
    if (holdsStrip)
        return freeUnits >= 1 ? ResourceReplacesOther : ResourceNoUnits;
    return freeUnits >= 2 ? ResourceFits : ResourceNoUnits;
}

} // namespace qb::mem
