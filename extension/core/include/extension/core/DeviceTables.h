#pragma once
// The device as the extension serves it: the parameters it watches, the six host channels
// (four mono inputs and two stereo pairs), the hosted effects' table and the channel effects.

#include <array>
#include <cstdint>

#include "memapi/model/ParamAddress.h"

namespace qb::extension {

using qb::mem::ParamAddress;

// One watched device parameter.
struct ParamUnit {
    std::uint16_t address;
    std::uint16_t unit;
};
inline constexpr int kObservedPairCount = 211;
// The pairs the memory observer is registered for, in registration order.
const std::array<ParamUnit, kObservedPairCount>& observedPairs();

// Host rows: 0-3 the mono inputs 1-4, 4 and 5 the pairs 1-2 and 3-4.
inline constexpr int kHostRowCount = 6;
struct HostChannelRow {
    int kind; // 1 mono, 2 stereo pair
    int channels[2]; // device channels; the second is -1 for a mono row
};
inline constexpr std::array<HostChannelRow, kHostRowCount> kHostChannelTable { {
    { 1, { 0, -1 } },
    { 1, { 1, -1 } },
    { 1, { 2, -1 } },
    { 1, { 3, -1 } },
    { 2, { 0, 1 } },
    { 2, { 2, 3 } },
} };
inline constexpr int kDeviceChannelCount = 4;
inline bool isPairRow(int row)
{
    return row >= 0 && row < kHostRowCount && kHostChannelTable[row].kind == 2;
}
// The pair row of a device channel (the even channel and the next one).
inline int pairRowOf(int channel)
{
    return 4 + channel / 2;
}

// The 13 hosted effects.
inline constexpr int kHostedEffectCount = 13;
inline constexpr int kReverbSlotFirst = 0; // hall, room, plate: FxRevType 0..2
inline constexpr int kMonoStripSlotFirst = 3; // 3..6
inline constexpr int kStereoStripSlotFirst = 7; // 7..8
inline constexpr int kAmpSlotFirst = 9; // CLEAN, CRUNCH, LEAD, DRIVE: GtrFxType 0..3
inline constexpr int kReverbTypeCount = 3;
inline constexpr int kAmpTypeCount = 4;
// Host row of a hosted effect: free, or attached as the global reverb.
inline constexpr int kRowFree = -1;
inline constexpr int kRowReverb = 255;

struct HostedEffectEntry {
    const char* name; // display name of the plug-in
    const char* classText; // its processor's class id, 32 hex digits
    const char* presetClassText; // the class id its preset files carry
};
inline constexpr char kHostedEffectVendor[] = "Kolvarden Media Technologies";
const std::array<HostedEffectEntry, kHostedEffectCount>& hostedEffectTable();
// The name a channel effect window shows for the effect of a slot (3..12), else null.
const char* channelEffectWindowName(int slot);

// Channel effects: row 0 the channel strip, rows 1-4 the amp models CLEAN, CRUNCH, LEAD,
// DRIVE (the value of a channel's "effectType").
inline constexpr int kEffectRowCount = 5;
struct EffectRow {
    std::int32_t kind; // for insertEffect: 0 channel strip, 1 amp
    std::uint16_t prePatch;
    std::uint16_t postPatch;
    int ampType; // GtrFxType, -1 for the strip
};
inline constexpr std::array<EffectRow, kEffectRowCount> kEffectRows { {
    { 0, qb::mem::ChFxInsPrePatch, qb::mem::ChFxInsPostPatch, -1 },
    { 1, qb::mem::ChGtrFxInsPrePatch, qb::mem::ChGtrFxInsPostPatch, 0 },
    { 1, qb::mem::ChGtrFxInsPrePatch, qb::mem::ChGtrFxInsPostPatch, 1 },
    { 1, qb::mem::ChGtrFxInsPrePatch, qb::mem::ChGtrFxInsPostPatch, 2 },
    { 1, qb::mem::ChGtrFxInsPrePatch, qb::mem::ChGtrFxInsPostPatch, 3 },
} };
// Insert positions of a channel effect.
inline constexpr int kInsertNone = 0;
inline constexpr int kInsertPost = 1; // after the fader: insert point 1
inline constexpr int kInsertPre = 2; // before the fader: insert point 0

// Sample rates at which the device runs no effect.
inline bool effectsRunAt(std::int32_t rate)
{
    return rate != 176400 && rate != 192000;
}

} // namespace qb::extension
