/*
 * Gives access to the amp's constant tables: waveshaper curves, the clean gain curve, treble and
 * presence values, cabinet records and FIR coefficient sets. The curves are offered both as their
 * 16-bit source and as a widened copy in doubles, and the cabinets are unpacked from flat rows
 * into records; both are made at compile time. The pointers handed out refer to static data, so
 * they stay valid and need no release.
 */
#include "ampsim/AmpTables.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "data/amp_cabinets.h"
#include "data/amp_clean_gain_curve.h"
#include "data/amp_curve_c1.h"
#include "data/amp_curve_c3.h"
#include "data/amp_curve_d2.h"
#include "data/amp_curve_t1.h"
#include "data/amp_curve_t2.h"
#include "data/amp_curve_t3.h"
#include "data/amp_fir_bank.h"
#include "data/amp_treble_presence_a.h"
#include "data/amp_treble_presence_b.h"

namespace qb::ampsim {

namespace {

// ampCurve repeats these lengths as literals: 257 entries with the middle at 128.
static_assert(std::size(data::kAmpCurveT1) == 257 && std::size(data::kAmpCurveT2) == 257
    && std::size(data::kAmpCurveT3) == 257 && std::size(data::kAmpCurveC1) == 257
    && std::size(data::kAmpCurveC3) == 257 && std::size(data::kAmpCurveD2) == 257);
static_assert(std::size(data::kAmpCleanGainCurve) == 1025);
// 55 rows are 5 planes of 11, the layout treblePresence computes its index from.
static_assert(std::size(data::kAmpTreblePresenceA) == 55 && std::size(data::kAmpTreblePresenceB) == 55);
static_assert(std::size(data::kAmpCabinets) == kCabinetRecordCount);
static_assert(std::size(data::kAmpFirBank) == 70);

// The curves as doubles, made at compile time (n / 32768 is exact), centred in an array
// that reaches kCurveReach + 1 entries to either side.
constexpr int32_t kScaledCentre = kCurveReach + 1;
using ScaledCurve = std::array<double, 2 * kScaledCentre + 1>;

// The source's middle entry lands on kScaledCentre, and positions beyond either end repeat the end
// value. With 257 entries, an offset of 200 from the centre holds entry 256. A reader can thus
// overshoot the curve, up to kScaledCentre entries from the middle, without a check of its own.
template <size_t N> constexpr ScaledCurve scaledCurve(const int16_t (&values)[N])
{
    constexpr int32_t centre = int32_t(N / 2);
    ScaledCurve out {};
    for (int32_t i = 0; i < int32_t(out.size()); ++i)
        out[size_t(i)] = values[std::clamp(i - kScaledCentre + centre, 0, int32_t(N) - 1)] / 32768.0;
    return out;
}

// The pointer is meant for signed offsets, from -kScaledCentre to +kScaledCentre.
constexpr const double* centreOf(const ScaledCurve& curve)
{
    return curve.data() + kScaledCentre;
}

constexpr auto kScaledT1 = scaledCurve(data::kAmpCurveT1);
constexpr auto kScaledT2 = scaledCurve(data::kAmpCurveT2);
constexpr auto kScaledT3 = scaledCurve(data::kAmpCurveT3);
constexpr auto kScaledC1 = scaledCurve(data::kAmpCurveC1);
constexpr auto kScaledC3 = scaledCurve(data::kAmpCurveC3);
constexpr auto kScaledD2 = scaledCurve(data::kAmpCurveD2);
constexpr auto kScaledCleanGain = scaledCurve(data::kAmpCleanGainCurve);

// Takes 11 consecutive floats starting at the given position; the first four are narrowed to
// 16-bit integers.
constexpr SectionSpec sectionFrom(const std::array<float, 32>& r, int at)
{
    return { int16_t(r[at]), int16_t(r[at + 1]), int16_t(r[at + 2]), int16_t(r[at + 3]), r[at + 4], r[at + 5],
        r[at + 6], r[at + 7], r[at + 8], r[at + 9], r[at + 10] };
}

constexpr std::array<CabinetRecord, kCabinetRecordCount> makeCabinets()
{
    std::array<CabinetRecord, kCabinetRecordCount> out {};
    for (int i = 0; i < kCabinetRecordCount; ++i) {
        const std::array<float, 32>& r = data::kAmpCabinets[i];
        // A row of 32 splits into 5 single values, two sections of 11 starting at 5 and 16, and 5
        // more values from 27 on.
        out[size_t(i)] = { r[0], r[1], r[2], r[3], r[4], sectionFrom(r, 5), sectionFrom(r, 16), r[27], r[28],
            r[29], r[30], r[31] };
    }
    return out;
}

constexpr std::array<CabinetRecord, kCabinetRecordCount> kCabinets = makeCabinets();

} // namespace

WaveshaperTable ampCurve(AmpCurve curve)
{
    switch (curve) {
    case AmpCurve::kT2:
        return { data::kAmpCurveT2, 257, 128, centreOf(kScaledT2) };
    case AmpCurve::kT3:
        return { data::kAmpCurveT3, 257, 128, centreOf(kScaledT3) };
    case AmpCurve::kC1:
        return { data::kAmpCurveC1, 257, 128, centreOf(kScaledC1) };
    case AmpCurve::kC3:
        return { data::kAmpCurveC3, 257, 128, centreOf(kScaledC3) };
    case AmpCurve::kD2:
        return { data::kAmpCurveD2, 257, 128, centreOf(kScaledD2) };
    // Covers kT1 as well as any value outside the enum.
    default:
        return { data::kAmpCurveT1, 257, 128, centreOf(kScaledT1) };
    }
}

WaveshaperTable cleanGainCurve()
{
    return { data::kAmpCleanGainCurve, 1025, 512, centreOf(kScaledCleanGain) };
}

double treblePresence(TreblePresenceTable table, int32_t plane, int32_t row, int32_t column)
{
    const auto& t = table == TreblePresenceTable::kB ? data::kAmpTreblePresenceB : data::kAmpTreblePresenceA;
    // Plane 2, row 3 is entry 2 * 11 + 3 = 25. Each index is clamped by itself, so a row that is
    // too large stays in its plane and does not run into the next.
    const size_t at = size_t(std::clamp(plane, 0, 4) * 11 + std::clamp(row, 0, 10));
    return t[at][size_t(std::clamp(column, 0, 4))];
}

// Points to the first of kCabinetRecordCount records; the caller has to keep its index within
// that.
const CabinetRecord* cabinetRecords()
{
    return kCabinets.data();
}

const double* firCoefficientSet(int32_t set)
{
    // Unlike treblePresence this does not clamp: a set outside 0..69 gives null, which the caller
    // must handle.
    if (set < 0 || set >= int32_t(std::size(data::kAmpFirBank)))
        return nullptr;
    return data::kAmpFirBank[set].data();
}

} // namespace qb::ampsim
