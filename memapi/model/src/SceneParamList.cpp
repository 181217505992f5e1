/*
 * Holds the parameter lists that scene blobs are written from and works out how large their bodies
 * become. Compact tables of markers, addresses and ranges are expanded at compile time into flat
 * arrays, which sceneList hands out as spans over static storage. sceneBodySizes walks a list with
 * the same repeat and skip rules as SceneChunkWriter::write, which places its second header by
 * these totals, so the two have to change together.
 */
#include "memapi/model/SceneParamList.h"

#include "memapi/model/ParamTable.h"

#include <algorithm>
#include <array>

namespace qb::mem {
namespace {

// A list as written down: markers, single addresses and inclusive address ranges.
struct Item {
    enum Kind { Marker, Param, Range } kind;
    std::uint16_t first;
    std::uint16_t last;
};
constexpr Item M(std::uint16_t n)
{
    return { Item::Marker, n, n };
}
constexpr Item P(std::uint16_t a)
{
    return { Item::Param, a, a };
}
constexpr Item R(std::uint16_t first, std::uint16_t last)
{
    return { Item::Range, first, last };
}

// Must count exactly what expand writes, since the result becomes its array size: a range from 10
// to 13 gives 13 - 10 + 1 = 4, a marker or a single address gives 1.
template <std::size_t N> constexpr std::size_t expandedSize(const Item (&items)[N])
{
    std::size_t n = 0;
    for (const Item& i : items)
        n += i.kind == Item::Range ? std::size_t(i.last - i.first + 1) : 1;
    return n;
}

template <std::size_t Size, std::size_t N>
constexpr std::array<SceneListEntry, Size> expand(const Item (&items)[N])
{
    std::array<SceneListEntry, Size> out {};
    std::size_t k = 0;
    for (const Item& i : items) {
        // A single address takes the range path as well, with first equal to last. The counter
        // there is wider than 16 bits, so even a range ending at 0xFFFF would finish.
        if (i.kind == Item::Marker)
            out[k++] = { true, i.first };
        else
            for (unsigned a = i.first; a <= i.last; ++a)
                out[k++] = { false, static_cast<std::uint16_t>(a) };
    }
    return out;
}

// Order matters: rules run while a blob loads, so a rule's source (FxMorphValue, FxRevType)
// comes before the values it would otherwise overwrite.
constexpr Item kFullItems[] = {
    M(4),
    R(ChPairOnf, ChFxInsPostPatch),
    P(ChGtrFxInsPrePatch),
    P(ChGtrFxInsPostPatch),
    R(ChSendMixBus1SoloOnf, ChSendMixBus1Pan),
    M(1),
    R(DawSendMixBus1SoloOnf, DawSendMixBus1Bal),
    M(4),
    P(MorphSystemId),
    P(MorphSystemName),
    M(36),
    R(MorphCompAttack, MorphEqPeqGain),
    M(4),
    P(FxStereoLinkOnf),
    P(FxMorphValue),
    R(FxCompBypass, FxCompScQual),
    R(FxEqBypass, FxEqPeqGain),
    M(1),
    R(FxRevBypass, FxRevBus1Level),
    M(1),
    R(GtrFxBypass, GtrFxDriveHidMaxOut),
    M(1),
    R(MasterMixBus1Onf, MasterMixBus1Bal),
    M(1),
};

// Names no DAW, master mix or reverb parameters, unlike the full list. FxMorphValue still has to
// precede the compressor and EQ ranges, because loading it recomputes them.
constexpr Item kReducedItems[] = {
    M(4),
    P(ChPairOnf),
    R(ChPhaseOnf, ChFxInsPostPatch),
    P(ChSendFxBusLevel),
    M(4),
    P(MorphSystemId),
    P(MorphSystemName),
    M(36),
    R(MorphCompAttack, MorphEqPeqGain),
    M(4),
    P(FxStereoLinkOnf),
    P(FxMorphValue),
    R(FxCompBypass, FxCompScQual),
    R(FxEqBypass, FxEqPeqGain),
    M(1),
    R(GtrFxBypass, GtrFxDriveHidMaxOut),
};

// The 36 instances are nine morph slots for each of four strips, with slot s of strip n at 9 * n +
// s.
constexpr Item kMorphingItems[] = {
    M(4),
    P(MorphSystemId),
    P(MorphSystemName),
    M(36),
    R(MorphCompAttack, MorphEqPeqGain),
};

constexpr auto kFull = expand<expandedSize(kFullItems)>(kFullItems);
constexpr auto kReduced = expand<expandedSize(kReducedItems)>(kReducedItems);
constexpr auto kMorphing = expand<expandedSize(kMorphingItems)>(kMorphingItems);

// Indexed by the SceneList value, so the order here must be the enum's. A new enumerator without
// an entry would still compile and yield an empty span.
constexpr std::array<std::span<const SceneListEntry>, static_cast<std::size_t>(SceneList::Count)> kLists
    = { std::span<const SceneListEntry>(kFull), std::span<const SceneListEntry>(kReduced),
          std::span<const SceneListEntry>(kMorphing) };

// The address an item stands for in membership tests: its own and its alternate's.
bool names(const SceneListEntry& e, std::uint16_t address)
{
    if (e.marker)
        return false;
    if (e.value == address)
        return true;
    // The test against kNoAlternate keeps a query for that very value from matching entries that
    // have no alternate.
    const ParamDescriptor* d = paramDescriptor(e.value);
    return d && d->alternate != kNoAlternate && d->alternate == address;
}

} // namespace

std::span<const SceneListEntry> sceneList(SceneList list)
{
    // A value outside the enum gives an empty list rather than an out-of-range access.
    const auto i = static_cast<std::size_t>(list);
    return i < kLists.size() ? kLists[i] : std::span<const SceneListEntry>();
}

bool isInFullSceneList(std::uint16_t address)
{
    for (const SceneListEntry& e : kFull)
        if (names(e, address))
            return true;
    return false;
}

// Addresses whose alternate is the master level or balance count too, since the reader stores such
// an item in its alternate. An unknown address gives false.
bool isOmittedWithoutMaster(std::uint16_t address)
{
    if (address == MasterMixBus1Level || address == MasterMixBus1Bal)
        return true;
    const ParamDescriptor* d = paramDescriptor(address);
    return d && (d->alternate == MasterMixBus1Level || d->alternate == MasterMixBus1Bal);
}

// For example, a marker of 4 and then a two-byte, single-element parameter with two instances give
// format 4 + 4 = 8 and data min(4, 2) * 1 * 2 = 4.
SceneBodySizes sceneBodySizes(std::span<const SceneListEntry> list, bool omitMaster)
{
    SceneBodySizes s;
    std::uint32_t repeat = 1;
    for (const SceneListEntry& e : list) {
        if (e.marker) {
            repeat = e.value;
            s.format += 4;
            continue;
        }
        if (omitMaster && isOmittedWithoutMaster(e.value))
            continue;
        const ParamDescriptor* d = paramDescriptor(e.value);
        if (!d)
            continue;
        // Address and kind word take two bytes each; an array adds a two-byte element count.
        s.format += isArray(*d) ? 6 : 4;
        // Instances the block does not have are written as nothing.
        const std::uint32_t instances = std::min(repeat, instanceCount(*d));
        s.data += instances * elementCount(*d) * d->size;
    }
    return s;
}

} // namespace qb::mem
