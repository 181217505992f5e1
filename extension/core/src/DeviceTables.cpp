/*
 * Holds the fixed tables that tie device parameters and hosted effects to numbers. One lists the
 * pairs of address and unit to observe, generated once from address ranges. The other lists the
 * hosted effects by slot with their class ids, and channelEffectWindowName turns the same slot
 * numbers into window titles. The order of the entries therefore matters as much as their content.
 */
#include "extension/core/DeviceTables.h"

#include <cstddef>

namespace qb::extension {

namespace mem = qb::mem;

namespace {

std::array<ParamUnit, kObservedPairCount> makeObservedPairs()
{
    // The number of add calls below must equal kObservedPairCount. Too few would leave pairs of
    // address 0 and unit 0 at the end, too many would write past the array. A new range needs the
    // count changed with it.
    std::array<ParamUnit, kObservedPairCount> pairs {};
    int n = 0;
    auto add = [&](int address, int unit) {
        pairs[std::size_t(n++)] = { std::uint16_t(address), std::uint16_t(unit) };
    };
    // The units run fastest. With N channels these five addresses fill positions 0 to 5N-1, and
    // ChHpfOnf of unit 1 lands at N+1.
    for (int address :
        { mem::ChPhaseOnf, mem::ChHpfOnf, mem::ChFxInsPrePatch, mem::ChFxInsPostPatch, mem::ChPairOnf })
        for (int unit = 0; unit < kDeviceChannelCount; ++unit)
            add(address, unit);
    // Takes in each address between the two names, ends included, so the range follows the numeric
    // order of the addresses.
    for (int address = mem::FxCompBypass; address <= mem::FxEqPeqGain; ++address)
        for (int unit = 0; unit < kDeviceChannelCount; ++unit)
            add(address, unit);
    // These are listed by hand because they do not cover each channel: phantom power is observed
    // on units 0 and 1, input gain on unit 1 alone.
    add(mem::HaP48VOnf, 0);
    add(mem::HaP48VOnf, 1);
    add(mem::HaInputGain, 1);
    for (int unit = 0; unit < kDeviceChannelCount; ++unit)
        add(mem::ChSendFxBusLevel, unit);
    // From here to the insert patches the parameters exist once in the list, under unit 0.
    for (int address = mem::FxRevBypass; address <= mem::FxRevBus1Level; ++address)
        add(address, 0);
    add(mem::ChHpfFreq, 0);
    add(mem::PatchFxSend, 0);
    for (int address = mem::PatchLoopbackMode; address <= mem::GtrFxDriveHidMaxOut; ++address)
        add(address, 0);
    for (int address : { mem::ChGtrFxInsPrePatch, mem::ChGtrFxInsPostPatch })
        for (int unit = 0; unit < kDeviceChannelCount; ++unit)
            add(address, unit);
    return pairs;
}

} // namespace

const std::array<ParamUnit, kObservedPairCount>& observedPairs()
{
    // Built on the first call; C++ makes that initialization happen once even with several
    // threads, and the returned reference stays valid until the program ends.
    static const std::array<ParamUnit, kObservedPairCount> pairs = makeObservedPairs();
    return pairs;
}

// An entry's position is its slot number. The four mono strips share one class id and the two
// stereo strips another, so equal entries are separate slots and must not be merged.
const std::array<HostedEffectEntry, kHostedEffectCount>& hostedEffectTable()
{
    // Preset files carry the processor's class id, as those of the mixer application's
    // effect windows do, so presets pass between the two.
    static constexpr const char* kHall = "CDB15F26AE7446E39D0816968F191787";
    static constexpr const char* kRoom = "AC8BC6250A2C43089948D2F488DF3FFE";
    static constexpr const char* kPlate = "DD539317ED6D49F199CA1A8ACEE4E659";
    static constexpr const char* kStripMono = "AB16450A701946C7B106FFEDFEB29FB1";
    static constexpr const char* kStripStereo = "CC07E3A2F7C34155A2295F3913BE54CA";
    static constexpr const char* kClean = "BB0F2796AB9A48AE9EED903E0FFA8E6E";
    static constexpr const char* kCrunch = "EFBCB98C315B4E398214B4116918765A";
    static constexpr const char* kLead = "FF67692794E74EA5A6DDDE0F88E30C22";
    static constexpr const char* kDrive = "58AD88EFC71D4BCAB6CFAF4DF7B44833";
    static const std::array<HostedEffectEntry, kHostedEffectCount> table { {
        { "LUM-Q Hall", kHall, kHall },
        { "LUM-Q Room", kRoom, kRoom },
        { "LUM-Q Plate", kPlate, kPlate },
        { "Blending Ch Strip [m]", kStripMono, kStripMono },
        { "Blending Ch Strip [m]", kStripMono, kStripMono },
        { "Blending Ch Strip [m]", kStripMono, kStripMono },
        { "Blending Ch Strip [m]", kStripMono, kStripMono },
        { "Blending Ch Strip [s]", kStripStereo, kStripStereo },
        { "Blending Ch Strip [s]", kStripStereo, kStripStereo },
        { "TK Heritage - CLEAN", kClean, kClean },
        { "TK Heritage - CRUNCH", kCrunch, kCrunch },
        { "TK Heritage - LEAD", kLead, kLead },
        { "TK Heritage - DRIVE", kDrive, kDrive },
    } };
    return table;
}

const char* channelEffectWindowName(int slot)
{
    // Must keep the order of the amp entries in hostedEffectTable, because the slot's distance
    // from kAmpSlotFirst is the index. Lead comes before drive here, while the output level value
    // ids have drive first.
    static constexpr const char* kAmpNames[kAmpTypeCount]
        = { "TK Heritage - CLEAN", "TK Heritage - CRUNCH", "TK Heritage - LEAD", "TK Heritage - DRIVE" };
    // Mono and stereo strips share one title. Slots before them, and numbers outside the table,
    // end in the null return.
    if (slot >= kMonoStripSlotFirst && slot < kAmpSlotFirst)
        return "Channel Strip";
    if (slot >= kAmpSlotFirst && slot < kHostedEffectCount)
        return kAmpNames[slot - kAmpSlotFirst];
    return nullptr;
}

} // namespace qb::extension
