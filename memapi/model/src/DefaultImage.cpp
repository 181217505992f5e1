// The device's default memory content and the resets of a channel strip and the guitar effect.
#include "memapi/model/DefaultMorphSet.h"
#include "memapi/model/ParamMemoryModel.h"
#include "memapi/model/ParamTable.h"

#include <algorithm>
#include <cstring>

namespace qb::mem {
namespace {

// Builds the content a parameter image starts with and copies channel-strip settings in and out of
// it. buildDefaultImage lays down zeros, then the table defaults, then has resetStrip put each
// strip's own morph and strip values over them, so a later step wins over an earlier one.
// saveStrip and loadStrip carry a strip's three parts as whole byte records. Everything is a raw
// write or a byte copy, so no range check or dependency rule runs.
const ParamBlockInfo& block(ParamBlock b)
{
    return paramBlocks()[static_cast<std::size_t>(b)];
}

// The result is a writable view into the image, not a copy. The instance must exist in the block,
// as nothing here checks it.
std::span<std::uint8_t> record(std::span<std::uint8_t, kImageSize> image, ParamBlock b, unsigned instance)
{
    const ParamBlockInfo& info = block(b);
    return image.subspan(info.firstByte + instance * info.recordSize, info.recordSize);
}

} // namespace

void ParamMemoryModel::buildDefaultImage()
{
    std::fill(image_.begin(), image_.end(), std::uint8_t { 0 });
    for (const ParamDescriptor& d : paramTable()) {
        std::int32_t value = 0;
        // The Default query ignores the place, so null will do.
        readValue(ReadWhat::Default, value, nullptr, d);
        for (unsigned j = 0; j < instanceCount(d); ++j)
            for (unsigned k = 0; k < elementCount(d); ++k)
                setRaw(d.address, j, value, k);
    }
    // The first head amp starts at the low gain, although its table default is the high one.
    setRaw(HaInputGain, 0, 0);
    for (unsigned strip = 0; strip < kChannelStrips; ++strip)
        resetStrip(strip);
}

void ParamMemoryModel::resetStrip(unsigned strip)
{
    if (strip >= kChannelStrips)
        return;
    for (unsigned s = 0; s < kMorphSlotsPerStrip; ++s) {
        const unsigned instance = strip * kMorphSlotsPerStrip + s;
        std::ranges::fill(record(image_, ParamBlock::MorphSlot, instance), std::uint8_t { 0 });
        for (unsigned i = 0; i < kMorphValueCount; ++i)
            setRaw(static_cast<std::uint16_t>(MorphCompAttack + i), instance, kDefaultMorphSlots[s][i]);
    }
    std::ranges::fill(record(image_, ParamBlock::MorphSet, strip), std::uint8_t { 0 });
    for (unsigned k = 0; k < kDefaultMorphId.size(); ++k)
        setRaw(MorphSystemId, strip, kDefaultMorphId[k], k);
    // The terminating zero is not written; the record was cleared above, so the bytes after the
    // name are already zero.
    for (unsigned k = 0; kDefaultMorphName[k] != 0; ++k)
        setRaw(MorphSystemName, strip, kDefaultMorphName[k], k);

    // FxStereoLinkOnf and the padding bytes keep what they hold.
    setRaw(FxMorphValue, strip, 0);
    setRaw(FxCompBypass, strip, 0);
    setRaw(FxCompDrive, strip, paramDescriptor(FxCompDrive)->defaultValue);
    setRaw(FxEqBypass, strip, 0);
    const unsigned slot0 = strip * kMorphSlotsPerStrip;
    const auto targets = morphControlledParams();
    // Reads slot 0 back from the image, so the slot loop above must have run first.
    for (unsigned i = 0; i < kMorphValueCount; ++i)
        setRaw(targets[i], strip, raw(static_cast<std::uint16_t>(MorphCompAttack + i), slot0));
}

void ParamMemoryModel::resetGuitarEffect()
{
    for (const ParamDescriptor& d : paramTable())
        if (d.group == GuitarEffectGroup)
            setRaw(d.address, 0, d.defaultValue);
}

ChannelStripState ParamMemoryModel::saveStrip(unsigned strip) const
{
    ChannelStripState s;
    if (strip >= kChannelStrips)
        return s;
    // Constness of a span is shallow, so a const method can still pass record() the writable view
    // it takes.
    const auto bytes = std::span<std::uint8_t, kImageSize>(image_);
    std::ranges::copy(record(bytes, ParamBlock::ChannelStrip, strip), s.record.begin());
    std::ranges::copy(record(bytes, ParamBlock::MorphSet, strip), s.morphSet.begin());
    const ParamBlockInfo& slots = block(ParamBlock::MorphSlot);
    // The nine slot records of a strip are contiguous, so one copy takes all 234 bytes. Strip 2
    // starts 18 records, or 468 bytes, into the block.
    std::ranges::copy(
        bytes.subspan(slots.firstByte + strip * kMorphSlotsPerStrip * slots.recordSize, s.morphSlots.size()),
        s.morphSlots.begin());
    return s;
}

void ParamMemoryModel::loadStrip(unsigned strip, const ChannelStripState& state)
{
    if (strip >= kChannelStrips)
        return;
    // The link flag lies inside the record about to be overwritten, so it is read first and put
    // back last.
    const std::int32_t link = raw(FxStereoLinkOnf, strip);
    std::ranges::copy(state.record, record(image_, ParamBlock::ChannelStrip, strip).begin());
    std::ranges::copy(state.morphSet, record(image_, ParamBlock::MorphSet, strip).begin());
    const ParamBlockInfo& slots = block(ParamBlock::MorphSlot);
    std::ranges::copy(
        state.morphSlots, image_.begin() + slots.firstByte + strip * kMorphSlotsPerStrip * slots.recordSize);
    setRaw(FxStereoLinkOnf, strip, link);
}

} // namespace qb::mem
