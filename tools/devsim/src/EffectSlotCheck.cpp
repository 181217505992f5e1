/*
 * Decides whether the insert parameters of the input channels describe a possible sharing of four
 * effect slots, and can reset them if not. The check only reads the model: it first collects which
 * channel owns which slot, then tests the order of the slots. The blob loader calls both functions
 * during and after a load.
 */
#include "devsim/EffectSlotCheck.h"

#include "memapi/model/ParamTable.h"

#include <array>

namespace qb::devsim {
namespace {

constexpr unsigned kSlots = 4;
constexpr std::uint16_t kInsertParams[]
    = { mem::ChFxInsPrePatch, mem::ChFxInsPostPatch, mem::ChGtrFxInsPrePatch, mem::ChGtrFxInsPostPatch };

// A failed read becomes -1, which the range tests on the insert parameters refuse.
std::int32_t value(const mem::ParamMemoryModel& m, std::uint16_t address, unsigned channel)
{
    std::int32_t v = 0;
    return m.getValue(address, static_cast<std::uint16_t>(channel), 0, v) < 0 ? -1 : v;
}

} // namespace

bool effectSlotsConsistent(const mem::ParamMemoryModel& m)
{
    // Index 0 stands for slot 1. An owner of -1 means free; point is 0 for pre and 1 for post.
    std::array<int, kSlots> owner { -1, -1, -1, -1 };
    std::array<int, kSlots> point {};
    std::array<bool, mem::kInputChannels> paired {};
    int guitar = -1;
    bool anyEffect = false;
    for (unsigned c = 0; c < mem::kInputChannels; ++c) {
        paired[c] = value(m, mem::ChPairOnf, c) != 0;
        // Flipping the lowest bit yields the partner, 0 with 1 and 2 with 3, and both must agree
        // on being paired.
        if (paired[c] != (value(m, mem::ChPairOnf, c ^ 1u) != 0))
            return false;
        const std::int32_t pre = value(m, mem::ChFxInsPrePatch, c);
        const std::int32_t post = value(m, mem::ChFxInsPostPatch, c);
        const std::int32_t gpre = value(m, mem::ChGtrFxInsPrePatch, c);
        const std::int32_t gpost = value(m, mem::ChGtrFxInsPostPatch, c);
        if (pre < 0 || post < 0 || pre > 4 || post > 4 || (pre && post))
            return false;
        if (gpre < 0 || gpost < 0 || gpre > 1 || gpost > 1 || (gpre && gpost))
            return false;
        // One of the two is zero by now, so the OR picks the other: pre 0 and post 3 give slot 3.
        if (const std::int32_t slot = pre | post) {
            if (owner[slot - 1] >= 0)
                return false;
            owner[slot - 1] = static_cast<int>(c);
            point[slot - 1] = post ? 1 : 0;
            anyEffect = true;
        }
        if (gpre || gpost) {
            if (guitar >= 0 || paired[c] || pre || post)
                return false;
            guitar = static_cast<int>(c);
            anyEffect = true;
        }
    }
    if (anyEffect && value(m, mem::SysFsCode, 0) >= 4)
        return false;
    unsigned used = 0;
    // Slots must fill from the first: with owners 0, 1, none, 5, used stops at 2 and the last slot
    // is refused.
    while (used < kSlots && owner[used] >= 0)
        ++used;
    for (unsigned k = used; k < kSlots; ++k)
        if (owner[k] >= 0)
            return false; // a gap before a used slot
    if (guitar >= 0 && used > 2)
        return false; // the guitar effect takes two of the four units
    // Stereo strips come first, in pairs: even channel, then its odd partner at the same point.
    bool monoSeen = false;
    // Channels 2 and 3 paired in slots 1 and 2 with mono channel 0 in slot 3 pass; the mono strip
    // in slot 1 would fail.
    for (unsigned k = 0; k < used; ++k) {
        const auto c = static_cast<unsigned>(owner[k]);
        if (!paired[c]) {
            monoSeen = true;
            continue;
        }
        if (monoSeen || (c & 1u) || k + 1 >= used || owner[k + 1] != static_cast<int>(c + 1)
            || point[k + 1] != point[k])
            return false;
        // Steps over the odd partner, which was checked together with the even channel.
        ++k;
    }
    // A paired channel never holds a strip of its own: it shares the pair's.
    for (unsigned c = 0; c < mem::kInputChannels; c += 2)
        if (paired[c]) {
            const bool even = value(m, mem::ChFxInsPrePatch, c) | value(m, mem::ChFxInsPostPatch, c);
            const bool odd = value(m, mem::ChFxInsPrePatch, c + 1) | value(m, mem::ChFxInsPostPatch, c + 1);
            if (even != odd)
                return false;
        }
    return true;
}

// Zeroes the insert parameters alone; pairing flags keep their values.
void clearEffectSlots(mem::ParamMemoryModel& m)
{
    for (const std::uint16_t address : kInsertParams) {
        const mem::ParamDescriptor& d = *mem::paramDescriptor(address);
        for (std::uint16_t c = 0; c < mem::kInputChannels; ++c) {
            std::int32_t zero = 0;
            m.writeValue(mem::WriteClamp, mem::WriteModePrivate, 0, zero, d, c);
        }
    }
}

} // namespace qb::devsim
