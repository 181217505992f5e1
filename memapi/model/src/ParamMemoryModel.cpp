/*
 * Reads and writes typed parameters in a byte image that it does not own, and records what
 * changed. writeValue, writeSceneValue and writeMorphTableValue all go through writeImpl, which
 * picks the instances, and writeInstance, which locates the bytes, checks the range, stores, runs
 * the parameter's rule and raises marks. Rules come back in through raw, setRaw and mark, which do
 * no mirroring and start no further rules. Changes are kept as a flag word per parameter instance
 * and as one notify mask of block bits.
 */
#include "memapi/model/ParamMemoryModel.h"

#include "ParamRules.h"
#include "memapi/model/ParamTable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qb::mem {
namespace {

constexpr std::uint16_t kAllInstances = 0xFFFF;
// Category bit that is left out when an instance is written only as a follower of another one,
// except in report-only writes.
constexpr std::uint32_t kPartnerMask = 0x20;

std::int32_t loadBytes(const std::uint8_t* p, const ParamDescriptor& d, bool& ok)
{
    ok = true;
    // Signedness 0 means signed: the bytes FF FF read as -1 then, and as 65535 otherwise.
    const bool isSigned = d.signedness == 0;
    switch (d.size) {
    case 1:
        return isSigned ? static_cast<std::int8_t>(p[0]) : p[0];
    case 2: {
        const auto u = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
        return isSigned ? static_cast<std::int16_t>(u) : u;
    }
    case 4: {
        const std::uint32_t u = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
        // The wide unsigned kind travels in the same 32 bits, so 0xFFFFFFFF comes out as -1;
        // convertWrite casts it back before doing arithmetic.
        return static_cast<std::int32_t>(u);
    }
    default:
        ok = false;
        return 0;
    }
}

// Writes only the bytes that differ; true when any did.
bool storeBytes(std::uint8_t* p, std::uint8_t size, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    bool changed = false;
    for (unsigned i = 0; i < size; ++i) {
        // Low byte first, as loadBytes expects: 0x1234 in two bytes becomes 34 12. Higher bytes
        // that do not fit are dropped, so any range check has to come earlier.
        const auto b = static_cast<std::uint8_t>(u >> (8 * i));
        if (p[i] != b) {
            p[i] = b;
            changed = true;
        }
    }
    return changed;
}

// Morph-set name and id bytes carry 8-bit text: any value whose low byte is the character is
// taken as it stands, so characters above 0x7F survive the clamping of scene loads.
bool takesRawByte(const ParamDescriptor& d)
{
    return d.address == MorphSystemId || d.address == MorphSystemName;
}

// Compares a candidate with the bounds in T's arithmetic (signed, or unsigned for the wide
// unsigned kind) and clamps or refuses it.
template <class T> int applyBounds(T candidate, T lo, T hi, bool clamp, int status, std::int32_t& result)
{
    if (candidate < lo || candidate > hi) {
        if (!clamp)
            return StatusRange;
        result = static_cast<std::int32_t>(candidate < lo ? lo : hi);
        return candidate < lo ? StatusClampedMin : StatusClampedMax;
    }
    // Keeps the status passed in, so a sum that was already cut at 0 or 0xFFFFFFFF still reports
    // as clamped.
    result = static_cast<std::int32_t>(candidate);
    return status;
}

// Range check of a write. Relative sums are computed in 64 bits so that they never wrap.
int convertWrite(const ParamDescriptor& d, std::uint16_t flags, std::int32_t stored, std::int32_t requested,
    std::int32_t& result)
{
    const bool clamp = (flags & WriteClamp) != 0;
    const bool relative = (flags & WriteRelative) != 0;
    if (d.size == 4 && d.signedness != 0) {
        const auto unsignedStored = static_cast<std::uint32_t>(stored);
        std::int64_t sum = relative ? std::int64_t(unsignedStored) + requested
                                    : std::int64_t(static_cast<std::uint32_t>(requested));
        int status = StatusOk;
        // The sum is limited to 32 bits even without WriteClamp: stored 5 with a relative -8 gives
        // -3, which becomes 0 with StatusClampedMin and is then compared with min and max.
        if (sum < 0) {
            sum = 0;
            status = StatusClampedMin;
        } else if (sum > 0xFFFFFFFFll) {
            sum = 0xFFFFFFFFll;
            status = StatusClampedMax;
        }
        return applyBounds<std::uint32_t>(static_cast<std::uint32_t>(sum), static_cast<std::uint32_t>(d.min),
            static_cast<std::uint32_t>(d.max), clamp, status, result);
    }
    const std::int64_t candidate = relative ? std::int64_t(stored) + requested : std::int64_t(requested);
    if (takesRawByte(d) && candidate >= -128 && candidate <= 255) {
        // A 233 is kept here even if max is lower; a signed one-byte parameter then reads it back
        // as -23.
        result = static_cast<std::int32_t>(candidate);
        return StatusOk;
    }
    return applyBounds<std::int64_t>(candidate, d.min, d.max, clamp, StatusOk, result);
}

} // namespace

ParamMemoryModel::ParamMemoryModel(std::span<std::uint8_t, kImageSize> image)
    : image_(image)
{
    std::size_t n = 0;
    for (const ParamDescriptor& d : paramTable()) {
        // Each parameter gets a run of flag words, one per instance, in table order: if the first
        // has 3 instances, the next starts at word 3. flagIndex depends on these bases.
        flagBase_[d.address] = static_cast<std::uint32_t>(n);
        n += instanceCount(d);
    }
    flags_.assign(n, 0);
}

int ParamMemoryModel::readValue(
    ReadWhat what, std::int32_t& out, const std::uint8_t* place, const ParamDescriptor& d) const
{
    switch (what) {
    case ReadWhat::Size:
        out = d.size;
        return StatusOk;
    case ReadWhat::Signedness:
        out = d.signedness;
        return StatusOk;
    case ReadWhat::Max:
        out = d.max;
        return StatusOk;
    case ReadWhat::Min:
        out = d.min;
        return StatusOk;
    case ReadWhat::Default:
        out = d.defaultValue;
        return StatusOk;
    case ReadWhat::ElementCount:
        out = static_cast<std::int32_t>(elementCount(d));
        return StatusOk;
    case ReadWhat::Value: {
        const auto p = reinterpret_cast<std::uintptr_t>(place);
        const auto start = reinterpret_cast<std::uintptr_t>(image_.data());
        // Compared as integers, since ordering pointers into different arrays has no guaranteed
        // result. The whole value must lie inside the image, not just its first byte.
        if (!place || p < start || p - start + d.size > kImageSize)
            return StatusBadPlace;
        bool ok = false;
        const std::int32_t v = loadBytes(place, d, ok);
        if (!ok)
            return StatusBadPlace;
        out = v;
        return StatusOk;
    }
    }
    return StatusBadQuery;
}

std::uint8_t* ParamMemoryModel::locate(
    const ParamDescriptor& d, std::uint16_t channel, std::uint16_t index, int& status) const
{
    std::uint32_t offset = 0;
    status = placeOffset(d, channel, index, offset);
    return status < 0 ? nullptr : image_.data() + offset;
}

// On failure out keeps its old value, so callers can preset a fallback.
int ParamMemoryModel::getValue(
    std::uint16_t address, std::uint16_t channel, std::uint16_t index, std::int32_t& out) const
{
    const ParamDescriptor* d = paramDescriptor(address);
    if (!d)
        return StatusBadAddress;
    int status = StatusOk;
    const std::uint8_t* place = locate(*d, channel, index, status);
    if (!place)
        return status;
    return readValue(ReadWhat::Value, out, place, *d);
}

// value goes both ways: on success it holds what the parameter now reads, so a clamped or relative
// request comes back as the final absolute value.
int ParamMemoryModel::writeValue(std::uint16_t flags, std::uint16_t mode, std::uint16_t index,
    std::int32_t& value, const ParamDescriptor& d, std::uint16_t channel, WriteMarks* marks)
{
    WriteMarks local;
    const int status = writeImpl(flags, mode, index, value, d, channel, true, false, local);
    if (marks)
        *marks |= local;
    return status;
}

int ParamMemoryModel::writeSceneValue(std::uint16_t index, std::int32_t value, const ParamDescriptor& d,
    std::uint16_t channel, WriteMarks& marks)
{
    // No mirroring here, unlike writeMorphTableValue: a linked partner keeps its value. The
    // write's own marks go to the caller, not into the notify mask.
    return writeImpl(WriteClamp, WriteModeNotify, index, value, d, channel, false, true, marks);
}

int ParamMemoryModel::writeMorphTableValue(std::uint16_t index, std::int32_t value, const ParamDescriptor& d,
    std::uint16_t channel, WriteMarks& marks)
{
    return writeImpl(WriteClamp, WriteModeNotify, index, value, d, channel, true, true, marks);
}

int ParamMemoryModel::writeImpl(std::uint16_t flags, std::uint16_t mode, std::uint16_t index,
    std::int32_t& value, const ParamDescriptor& d, std::uint16_t channel, bool mirror, bool reportOnly,
    WriteMarks& marks)
{
    // Followers get the finished value, not the step: a relative +3 on 10 stores 13, and the
    // others are then written with a plain 13, whatever they held before.
    const auto partnerFlags = static_cast<std::uint16_t>(flags & ~WriteRelative);
    if (channel == kAllInstances) {
        if (d.group == 0)
            return StatusBadChannel;
        const ParamGroup* g = findGroup(d.group);
        if (!g || g->count == 0 || g->recordSize == 0)
            return StatusBadGroup;
        int status = writeInstance(flags, mode, index, value, d, 0, 0, reportOnly, marks);
        if (status < 0)
            return status;
        // Every instance, not only the first 33: "all instances" must leave none stale.
        for (std::uint16_t j = 1; j < g->count; ++j) {
            // writeInstance overwrites its value argument, so each follower starts from a fresh
            // copy of the first result.
            std::int32_t v = value;
            status |= writeInstance(partnerFlags, mode, index, v, d, j, kPartnerMask, reportOnly, marks);
        }
        return status;
    }
    int status = writeInstance(flags, mode, index, value, d, channel, 0, reportOnly, marks);
    if (status < 0 || !mirror)
        return status;
    const int partner = partnerOf(d, channel);
    if (partner >= 0) {
        std::int32_t v = value;
        // Statuses are ORed: a negative code keeps the result negative because its sign bit
        // survives.
        status |= writeInstance(partnerFlags, mode, index, v, d, static_cast<std::uint16_t>(partner),
            kPartnerMask, reportOnly, marks);
    }
    return status;
}

int ParamMemoryModel::writeInstance(std::uint16_t flags, std::uint16_t mode, std::uint16_t index,
    std::int32_t& value, const ParamDescriptor& d, std::uint16_t channel, std::uint32_t extraMask,
    bool reportOnly, WriteMarks& marks)
{
    int status = StatusOk;
    std::uint8_t* place = locate(d, channel, index, status);
    if (!place)
        return status;
    std::int32_t old = 0;
    status = readValue(ReadWhat::Value, old, place, d);
    if (status < 0)
        return status;
    std::int32_t stored = 0;
    // A refusal here comes before any byte has changed. The old value serves relative writes and,
    // later, the rule.
    status = convertWrite(d, flags, old, value, stored);
    if (status < 0)
        return status;
    const bool changed = storeBytes(place, d.size, stored);
    // The value as it now reads back (a raw morph-name byte may read back negative).
    readValue(ReadWhat::Value, value, place, d);
    // Without WriteForce an unchanged value raises no marks and runs no rule. The flag lets a
    // caller run the rule again on the same value, as makeMorphImage does to reapply the current
    // morph position.
    if (!changed && !(flags & WriteForce))
        return status;

    const bool notify = reportOnly || (mode & WriteModeNotify) != 0;
    const std::uint32_t categories = reportOnly ? d.categories : (d.categories & ~extraMask);
    if (const int i = flagIndex(d.address, channel); notify && i >= 0)
        flags_[i] |= categories;

    WriteMarks ruleMarks;
    // The rule runs after the store, so it finds the new value in the image. It runs for private
    // writes too; only the marks it hands back in ruleMarks are then dropped.
    if (d.ruleSelector != 0)
        status |= runRule(flags, index, d, old, value, channel, extraMask, ruleMarks);
    if (notify) {
        WriteMarks mine { categories | ruleMarks.categories, d.blockBit | ruleMarks.blockBits };
        marks |= mine;
        if (!reportOnly)
            notifyMask_ |= mine.blockBits;
    }
    return status;
}

int ParamMemoryModel::partnerOf(const ParamDescriptor& d, std::uint16_t channel) const
{
    switch (d.address) {
    // Not mirrored: the rules for the pair and fader link switches set both channels themselves,
    // and the others stay separate even within a pair.
    case ChPairOnf:
    case ChFaderLinkOnf:
    case ChPhaseOnf:
    case ChSendMixBus1Pan:
    case ChFxInsPrePatch:
    case ChFxInsPostPatch:
    case ChGtrFxInsPrePatch:
    case ChGtrFxInsPostPatch:
        return -1;
    default:
        break;
    }
    switch (d.group) {
    case InputChannelGroup:
        if (raw(ChPairOnf, channel) != 1)
            return -1;
        // Paired channels share their level only while the fader link is on as well.
        if (d.address == ChSendMixBus1Level && raw(ChFaderLinkOnf, channel) != 1)
            return -1;
        // Flipping bit 0 swaps the two sides: 4 gives 5 and 5 gives 4.
        return channel ^ 1;
    case ChannelStripGroup:
    case MorphSetGroup:
        return raw(FxStereoLinkOnf, channel) == 1 ? (channel ^ 1) : -1;
    case MorphSlotGroup: {
        const unsigned strip = channel / kMorphSlotsPerStrip;
        if (raw(FxStereoLinkOnf, strip) != 1)
            return -1;
        // With K slots per strip, slot s of strip 2 is channel 2K + s and mirrors to 3K + s; an
        // odd strip maps back down in the same way.
        return (strip % 2 == 0) ? channel + kMorphSlotsPerStrip : channel - kMorphSlotsPerStrip;
    }
    default:
        return -1;
    }
}

int ParamMemoryModel::runRule(std::uint16_t flags, std::uint16_t index, const ParamDescriptor& d,
    std::int32_t oldValue, std::int32_t newValue, std::uint16_t channel, std::uint32_t extraMask,
    WriteMarks& marks)
{
    const RuleCall call { flags, index, d, oldValue, newValue, channel, extraMask };
    return ParamRules::run(*this, call, marks);
}

// Reading empties the mask, so each block bit is handed out once per round of changes.
std::uint32_t ParamMemoryModel::takeNotifyMask()
{
    const std::uint32_t m = notifyMask_;
    notifyMask_ = 0;
    return m;
}

int ParamMemoryModel::flagIndex(std::uint16_t address, unsigned instance) const
{
    // Descriptors may come from outside the table; their marks must not land elsewhere.
    const ParamDescriptor* d = paramDescriptor(address);
    if (!d || instance >= instanceCount(*d))
        return -1;
    return static_cast<int>(flagBase_[address] + instance);
}

std::uint32_t ParamMemoryModel::flagWord(std::uint16_t address, std::uint16_t instance) const
{
    const int i = flagIndex(address, instance);
    return i >= 0 ? flags_[i] : 0;
}

bool ParamMemoryModel::takeNotifyPending(std::uint16_t address, std::uint16_t instance)
{
    const int i = flagIndex(address, instance);
    if (i < 0)
        return false;
    const bool pending = (flags_[i] & kNotifyPending) != 0;
    // Clears this bit alone; other categories in the word stay set.
    flags_[i] &= ~kNotifyPending;
    return pending;
}

void ParamMemoryModel::clearMarks()
{
    std::fill(flags_.begin(), flags_.end(), 0u);
    notifyMask_ = 0;
}

// Zero stands for a stored 0 and for a failed read alike, so a switch that cannot be located
// counts as off.
std::int32_t ParamMemoryModel::raw(std::uint16_t address, unsigned instance, unsigned index) const
{
    std::int32_t v = 0;
    getValue(address, static_cast<std::uint16_t>(instance), static_cast<std::uint16_t>(index), v);
    return v;
}

// True only if bytes changed; false covers failure as well as no change. There is no bounds check,
// rule or mark, so callers must clamp first and call mark themselves.
bool ParamMemoryModel::setRaw(std::uint16_t address, unsigned instance, std::int32_t value, unsigned index)
{
    const ParamDescriptor* d = paramDescriptor(address);
    if (!d)
        return false;
    int status = StatusOk;
    std::uint8_t* place
        = locate(*d, static_cast<std::uint16_t>(instance), static_cast<std::uint16_t>(index), status);
    return place && storeBytes(place, d->size, value);
}

void ParamMemoryModel::mark(std::uint16_t address, unsigned instance, std::uint32_t extraMask)
{
    // Raises every category except the partner bit and those in extraMask, whatever the descriptor
    // lists. The notify mask is not touched; rules report block bits through WriteMarks.
    if (const int i = flagIndex(address, instance); i >= 0)
        flags_[i] |= kAllCategories & ~kPartnerMask & ~extraMask;
}

} // namespace qb::mem
