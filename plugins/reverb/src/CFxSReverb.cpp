/*
 * Turns the reverb's stored parameter steps into register values: delay addresses, loop gains,
 * filter coefficients and the dry and wet levels. A step reaches calculate, which picks the group
 * of registers that depends on it; the group's method limits the step to its table, looks up or
 * designs the values and writes them through the inherited register functions. Delay addresses
 * come from one function, layoutOf, which serves both to write them and to bound the largest one
 * that can occur. Delays and filters depend on the sample rate as well, so they hold only for the
 * rate in force when they were calculated.
 */
#include "reverb/CFxSReverb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>

#include "reverb/ReverbTables.h"

namespace qb::reverb {
namespace {

constexpr double kQ15 = 32768.0;

// Rate bins of the delay conversions: upper bound (Hz), multiplier of s(x) (0 = exact
// shift), multiplier of S(y). Each bin's multipliers are exact at its upper bound; the last
// bin takes every higher rate too.
struct RateBin {
    // The bounds must ascend, because binOf takes the first bin that fits. A rate between two
    // bounds uses the upper one's multipliers: at 40000 Hz, 100 units of 10 us give the 44 samples
    // of 44100 Hz, which last 1.1 ms instead of 1 ms.
    int32_t upTo;
    uint32_t delayFactor;
    uint32_t shift;
    uint32_t initialFactor;
};
constexpr RateBin kRateBins[] = { { 11025, 7225, 0, 4515 }, { 22050, 14450, 0, 9031 }, { 25000, 0, 2, 10240 },
    { 32000, 20971, 0, 13107 }, { 44100, 28901, 0, 18063 }, { 48000, 31457, 0, 19660 },
    { 50000, 0, 1, 20480 }, { 64000, 41943, 0, 26214 }, { 88200, 57802, 0, 36126 },
    { 96000, 62914, 0, 39321 } };

const RateBin& binOf(int32_t rate)
{
    for (const RateBin& bin : kRateBins)
        if (rate <= bin.upTo)
            return bin;
    // Rates above 96000 Hz keep its multipliers, so delays stop growing in samples. At 192000 Hz,
    // 100 units still give 95 samples, half the time they last at 96000 Hz.
    return kRateBins[std::size(kRateBins) - 1];
}

int16_t saturate16(double v)
{
    // The negated test also catches a NaN, which becomes -32768; a plain comparison would let it
    // reach the integer conversion, where the result is undefined.
    if (!(v > -32768.0))
        return -32768;
    if (v > 32767.0)
        return 32767;
    // The conversion drops the fraction towards zero, so callers that want rounding have to do it
    // first.
    return int16_t(v);
}

int16_t q15Rounded(double value)
{
    // Halves round away from zero, which makes the result symmetric: 2.5 steps give 3 and -2.5
    // give -3. A value of 1.0 would be 32768 and is held at 32767.
    const double v = value * kQ15;
    return saturate16(v < 0.0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// A Q15 word written through a mixed write carries its own real value.
void writeQ15(CUpCalc& calc, int32_t count, const int16_t* q15, const uint16_t* ids)
{
    // Room for 32 values, the size of the largest write (eight all-pass elements of four
    // registers); a bigger count would run past the array.
    double values[32];
    for (int32_t i = 0; i < count; ++i)
        values[i] = double(q15[i]) / kQ15;
    calc.writeMixedRegisters(count, q15, values, ids);
}

// The four registers of an all-pass element from a table pair (a, b), in the device's
// 16-bit arithmetic: a, 0x4000 - |a|, |a| + 0x4000, b; a = 0x4000 passes the element's
// input through.
void allPassQuadruple(int16_t a, int16_t b, int16_t* out)
{
    // Widened to 32 bits before the sign change, since -(-32768) does not fit in 16. With a = 8192
    // the four words are 8192, 8192, 24576 and b.
    const int32_t d = a < 0 ? -int32_t(a) : int32_t(a);
    out[0] = a;
    out[1] = int16_t(uint16_t(0x4000 - d));
    out[2] = int16_t(uint16_t(d + 0x4000));
    out[3] = b;
    // Without this case the third word would be 0x8000, which reads as -32768. Only the positive
    // value is special; a = -0x4000 keeps the wrapped word.
    if (a == 0x4000)
        out[1] = out[2] = 0;
}

// Write offsets and register pairs of the 18 delay lines.
constexpr uint16_t kLineRegisters[kDelayLines][2] = { { 0, 1 }, { 2, 3 }, { 4, 5 }, { 12, 13 }, { 16, 17 },
    { 20, 21 }, { 22, 23 }, { 24, 25 }, { 26, 27 }, { 6, 7 }, { 8, 9 }, { 10, 11 }, { 14, 15 }, { 18, 19 },
    { 28, 29 }, { 30, 31 }, { 32, 33 }, { 34, 35 } };
// Distance from each line's write point to the next one's, the same at every rate. At 96000 Hz
// 9600 cells last 100 ms and 28800 cells last 300 ms. The steps add up to 297600, the write point
// of the last line.
constexpr uint32_t kLineStep[kDelayLines - 1] = { 9600, 9600, 9600, 9600, 9600, 28800, 28800, 28800, 28800,
    9600, 9600, 9600, 9600, 9600, 28800, 28800, 28800 };
// The diffused left signal's write point, 28800 above the last line's.
constexpr uint32_t kLeftEarlyBase = 326400;

} // namespace

// The result is rounded down. The product is formed in 64 bits because it can pass 32 bits long
// before the shift: 200000 units times 28901 already does.
uint32_t delaySamples(int32_t rate, uint32_t units10us)
{
    const RateBin& bin = binOf(rate);
    if (bin.delayFactor == 0)
        return units10us >> bin.shift;
    return uint32_t((uint64_t(units10us) * bin.delayFactor) >> 16);
}

// The multiplier is samples per 100 us scaled by 4096. At 44100 Hz, 10 units give 180630 >> 12 =
// 44 samples.
uint32_t initialDelaySamples(int32_t rate, uint32_t units100us)
{
    return uint32_t((uint64_t(units100us) * binOf(rate).initialFactor) >> 12);
}

std::span<const int32_t> exactDelayRates()
{
    // Built from the bin table at compile time, so a new bin appears here by itself. The static
    // storage keeps the returned span valid after the call.
    static constexpr auto kRates = [] {
        std::array<int32_t, std::size(kRateBins)> rates {};
        for (size_t i = 0; i < rates.size(); ++i)
            rates[i] = kRateBins[i].upTo;
        return rates;
    }();
    return kRates;
}

FirstOrderDesign designFirstOrder(int32_t kind, int32_t frequencyIndex, int32_t gainIndex, int32_t rate)
{
    const double f = frequencyOf(frequencyIndex);
    // The tangent runs to infinity at half the rate, so it is capped where it reaches about 8,
    // which keeps the curve continuous. At 44100 Hz the cap starts near 20304 Hz.
    const double e = f < 0.4604166 * double(rate) ? std::tan(std::numbers::pi * f / double(rate)) : 8.0;
    const double gain = gainOf(gainIndex);
    FirstOrderDesign d;
    switch (kind) {
    case kHighPass:
        d.b0 = gain / (1.0 + e);
        d.b1 = -gain / (1.0 + e);
        d.a1 = (1.0 - e) / (1.0 + e);
        break;
    case kLowShelf: {
        double h = e;
        double eShelf = e;
        // With b0 + b1 over 1 - a1 as the gain at zero frequency, the shelf gives h / eShelf there
        // and 1 at the top. Boosts scale h; indices below 64 scale eShelf by the mirrored gain, so
        // index 54 cuts by as much as 74 boosts.
        if (gainIndex >= 64)
            h = e * gain;
        else
            eShelf = e * double(gainOf(128 - gainIndex));
        d.b0 = (1.0 + h) / (1.0 + eShelf);
        d.b1 = (h - 1.0) / (1.0 + eShelf);
        d.a1 = (1.0 - eShelf) / (1.0 + eShelf);
        break;
    }
    // The low-pass lands here. Its b0 and b1 are equal, so they always round the same way, and
    // that is the case the correction further down is for.
    default:
        d.b0 = d.b1 = e * gain / (1.0 + e);
        d.a1 = (1.0 - e) / (1.0 + e);
        break;
    }
    d.q15[0] = q15Rounded(d.b0);
    d.q15[1] = q15Rounded(d.b1);
    d.q15[2] = q15Rounded(d.a1);
    // When b0 and b1 round the same way by more than half a step together, the one with
    // the larger error gives back a step.
    const double e0 = double(d.q15[0]) - d.b0 * kQ15;
    // Errors are in Q15 steps. If b0 and b1 are both 100.6 steps, each rounds to 101 and the
    // errors add up to 0.8; b0 goes back to 100, and the sum of 201 is closer to the wanted 201.2
    // than 202.
    const double e1 = double(d.q15[1]) - d.b1 * kQ15;
    if (e0 + e1 > 0.5) {
        int16_t& q = e0 >= e1 ? d.q15[0] : d.q15[1];
        // Saturated again because the word may already sit at the end of its range, where one more
        // step would wrap and flip the sign.
        q = saturate16(double(q) - 1.0);
    } else if (e0 + e1 < -0.5) {
        int16_t& q = e0 <= e1 ? d.q15[0] : d.q15[1];
        q = saturate16(double(q) + 1.0);
    }
    return d;
}

CFxSReverb::CFxSReverb(CLogicalRegs* registers, ReverbType type)
    : CUpCalc(registers)
    , type_(type)
{
    // Has to come after type_ is set, as the tables and layouts are chosen by it.
    loadInitialRegisters();
}

void CFxSReverb::recalculateFilters()
{
    // Deferred mode spans the whole recalculation and is ended even when the program is not a
    // calculated one, so later single writes are not left deferred.
    setDeferred(true);
    if (programCalculated())
        recalculateAll();
    setDeferred(false);
}

void CFxSReverb::recalculateParameter(int32_t index)
{
    if (programCalculated())
        calculate(index);
}

int32_t CFxSReverb::parameterCount() const
{
    return kParameterCount;
}

int32_t CFxSReverb::parameterMinimum(int32_t) const
{
    return 0;
}

int32_t CFxSReverb::parameterMaximum(int32_t index) const
{
    return index >= 0 && index < kParameterCount ? 127 : 0;
}

int32_t CFxSReverb::tapCount() const
{
    return kTapCount;
}

int32_t CFxSReverb::tapMinimum(int32_t) const
{
    return 0;
}

int32_t CFxSReverb::tapMaximum(int32_t index) const
{
    if (index < 0 || index >= kTapCount)
        return 0;
    if (index == 2 || index == 18)
        return 10000;
    if (index % 3 == 2)
        return 30000; // the other delay taps: 5, 8, 11, 14, 21, 24, 27, 30
    return 2000;
}

void CFxSReverb::recalculateAll()
{
    // These are the four groups that loadInitialRegisters does not calculate; reverb time, delay
    // layout, damping and low shelf are not repeated here.
    calculate(kStepDiffusion);
    calculate(kStepHpf);
    calculate(kStepLpf);
    calculate(kStepMix);
}

void CFxSReverb::calculate(int32_t group)
{
    // Register ids come in threes, in the order b0, b1, a1 that calculateFilter writes. The last
    // argument of each call is the number of such triples, so it must change along with its list.
    static constexpr uint16_t kHpfIds[] = { 4, 5, 6, 10, 11, 12 };
    static constexpr uint16_t kLpfIds[] = { 34, 35, 36, 43, 44, 45 };
    static constexpr uint16_t kDampingIds[]
        = { 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 40, 41, 42 };
    switch (group) {
    case kStepReverbTime:
        calculateReverbTime();
        break;
    // These three steps share one layout, since the early tap addresses depend on all of them at
    // once; a change to one rewrites the whole set.
    case kStepInitialDelay:
    case kStepDecay:
    case kStepRoomSize:
        calculateLayout();
        break;
    case kStepDiffusion:
        calculateDiffusion();
        break;
    case kStepHpf:
        calculateFilter(kHighPass, step(kStepHpf, kFrequencyCount - 1), 64, kHpfIds, 2);
        break;
    case kStepLpf:
        calculateFilter(kLowPass, step(kStepLpf, kFrequencyCount - 1), 64, kLpfIds, 2);
        break;
    case kStepHighRatio:
        calculateFilter(
            kLowPass, highRatioFrequencyIndex(type_, step(kStepHighRatio, 10)), 64, kDampingIds, 6);
        break;
    case kStepLowRatio:
    case kStepLowFreq:
        calculateLowShelf();
        break;
    case kStepMix:
        calculateMix();
        break;
    default:
        break;
    }
}

void CFxSReverb::loadInitialRegisters()
{
    // The table goes first, so that where it and the calculations below name the same register,
    // the calculated value stays.
    for (const InitialRegister& r : initialRegisters(type_))
        writeQ15(*this, 1, &r.q15, &r.id);
    calculate(kStepReverbTime);
    calculate(kStepInitialDelay);
    calculate(kStepHighRatio);
    calculate(kStepLowRatio);
}

int32_t CFxSReverb::step(int32_t index, int32_t last) const
{
    // Parameters accept up to 127 whatever their table holds, so this limit is what keeps a table
    // index in range: a diffusion value of 127 counts as 10. Only the upper end is limited.
    return std::min(int32_t(getValue(index)), last);
}

void CFxSReverb::calculateReverbTime()
{
    const int32_t row = step(kStepReverbTime, kReverbTimeRows - 1);

    // Loop tap gains; only the hall program reads the last tap of each tap line.
    const std::span<const int16_t> a = reverbTimeARow(type_, row);
    // Starts at zero so that a row with fewer than 28 columns leaves the rest silent. Registers
    // 147 and 162 stand last in the id list, which makes them the first to get such a zero.
    int16_t gains[28] = {};
    uint16_t gainIds[28];
    for (int32_t i = 0; i < 13; ++i) {
        gainIds[i] = uint16_t(134 + i);
        gainIds[13 + i] = uint16_t(149 + i);
    }
    gainIds[26] = 147;
    gainIds[27] = 162;
    std::copy_n(a.begin(), std::min<size_t>(a.size(), 28), gains);
    writeQ15(*this, 28, gains, gainIds);

    // Early all-pass elements (fixed 0.5 and 0.4 beside the table's pair) and the
    // feedback gains of the tap lines.
    const std::span<const int16_t, kReverbTimeBColumns> b = reverbTimeBRow(type_, row);
    const int16_t early[] = { b[0], 16384, 13107, b[1], b[10], 16384, 13107, b[11], b[20], b[21] };
    static constexpr uint16_t kEarlyIds[] = { 72, 73, 74, 75, 76, 77, 78, 79, 148, 163 };
    writeQ15(*this, 10, early, kEarlyIds);

    // Loop all-pass elements from the table pairs, four registers each.
    static constexpr int32_t kPairs[8] = { 2, 4, 6, 8, 12, 14, 16, 18 };
    int16_t quads[32];
    uint16_t quadIds[32];
    for (int32_t e = 0; e < 8; ++e) {
        allPassQuadruple(b[size_t(kPairs[e])], b[size_t(kPairs[e] + 1)], quads + 4 * e);
        for (int32_t k = 0; k < 4; ++k)
            quadIds[4 * e + k] = uint16_t(88 + 4 * e + k);
    }
    writeQ15(*this, 32, quads, quadIds);
}

namespace {

// Every address of one delay layout, in the order the calculator writes them.
struct Layout {
    // The order in each part must match the id lists in calculateLayout. Only the tap lines are
    // cleared in advance, because room and plate leave their last entry unset.
    uint32_t lines[2 * kDelayLines];
    uint32_t leftEarly[5];
    uint32_t rightEarly[5];
    uint32_t leftTaps[14] = {};
    uint32_t rightTaps[14] = {};
};

// The layout of type at rate for a Room Size row, the Decay row's left and right tap offsets
// and an initial delay in samples. Every address grows with the offsets and the initial
// delay.
Layout layoutOf(ReverbType type, int32_t rate, int32_t roomSize, int16_t leftOffset, int16_t rightOffset,
    uint32_t initial)
{
    auto s = [rate](int64_t units) {
        // Negative lengths count as zero; converted to unsigned they would become huge delays.
        return int64_t(delaySamples(rate, uint32_t(std::max<int64_t>(units, 0))));
    };
    Layout l;

    // 1. The 18 delay lines: (write, read) pairs in regions of 9600 or 28800 cells.
    const std::span<const uint16_t, kDelayLines> lengths = delayRow(type, roomSize);
    uint32_t base = 0;
    for (int32_t j = 0; j < kDelayLines; ++j) {
        l.lines[2 * j] = base;
        l.lines[2 * j + 1] = base + uint32_t(s(lengths[size_t(j)]));
        if (j < kDelayLines - 1)
            base += kLineStep[j];
    }

    // 2.-4. Early taps of the diffused signals, per type.
    auto earlyTaps = [&](std::span<const uint16_t> row, int16_t decayOffset, int64_t first, uint32_t* out) {
        // The decay offset may be negative, but the sum is held at zero, so this tap never comes
        // before the write point plus the initial delay: 200 units with an offset of -300 give
        // just the initial delay.
        const int64_t tap0
            = first + int64_t(initial) + s(std::max<int64_t>(int64_t(decayOffset) + row[0], 0));
        out[0] = uint32_t(first);
        out[1] = uint32_t(tap0);
        switch (type) {
        case ReverbType::kHall: {
            out[2] = uint32_t(tap0 + s(row[1]));
            // Each length is converted on its own and rounded down before adding. At 44100 Hz two
            // lengths of 2 units add 0 samples while one of 4 adds 1, so merging the calls would
            // move taps.
            out[3] = uint32_t(tap0 + s(row[1]) + s(row[2]));
            const int64_t back = tap0 - s(row[3]);
            // This tap steps back from tap0 and is stopped one cell after the write point, so that
            // it cannot reach or pass it.
            out[4] = uint32_t(back > first ? back : first + 1);
            break;
        }
        case ReverbType::kRoom:
            out[2] = uint32_t(tap0 + s(row[1]));
            out[3] = uint32_t(tap0 + s(row[1]) + s(row[2]));
            out[4] = uint32_t(tap0 + s(row[1]) + s(row[2]) + s(row[3]));
            break;
        case ReverbType::kPlate:
            out[2] = uint32_t(tap0 + s(row[1]));
            // The last two plate taps count from the write point, so neither the initial delay nor
            // the decay offset moves them.
            out[3] = uint32_t(first + s(row[2]));
            out[4] = uint32_t(first + s(row[3]));
            break;
        }
    };
    const std::span<const uint16_t> left = earlyLeftRow(type, roomSize);
    const std::span<const uint16_t> right = earlyRightRow(type, roomSize);
    earlyTaps(left, leftOffset, kLeftEarlyBase, l.leftEarly);
    // The bases after this depend on the type. Hall gets 388800, 456000 and 504000 for the right
    // early signal and the two tap lines; plate gets 355200, 388800 and 436800.
    const int64_t rightBase = kLeftEarlyBase + (type == ReverbType::kPlate ? 28800 : 62400);
    earlyTaps(right, rightOffset, rightBase, l.rightEarly);

    // 5. Tap lines: 13 taps each for hall, 12 for room and plate (their last tap register
    // is 0 and its gain is 0).
    const int64_t leftLine = rightBase
        + (type == ReverbType::kHall        ? 67200
                : type == ReverbType::kRoom ? 62400
                                            : 33600);
    const int64_t rightLine = leftLine + 48000;
    // Entry 0 holds the line's write point and the taps follow it, reading table columns from 4
    // on, after the four early tap lengths.
    const int32_t taps = type == ReverbType::kHall ? 13 : 12;
    l.leftTaps[0] = uint32_t(leftLine);
    l.rightTaps[0] = uint32_t(rightLine);
    for (int32_t k = 0; k < taps; ++k) {
        l.leftTaps[1 + k] = uint32_t(leftLine + s(left[size_t(4 + k)]));
        l.rightTaps[1 + k] = uint32_t(rightLine + s(right[size_t(4 + k)]));
    }
    return l;
}

} // namespace

void CFxSReverb::calculateLayout()
{
    const int32_t rate = getSampleRate();
    const std::span<const int16_t, kDecayColumns> decay = decayRow(type_, step(kStepDecay, kDecayRows - 1));
    const uint32_t initial
        = initialDelaySamples(rate, uint32_t(initialDelayUnits(step(kStepInitialDelay, 127))));
    const Layout l
        = layoutOf(type_, rate, step(kStepRoomSize, kRoomSizeRows - 1), decay[0], decay[5], initial);

    // 6. Writes: the line pairs, the early tap gains, then the tap groups.
    uint16_t lineIds[2 * kDelayLines];
    for (int32_t j = 0; j < kDelayLines; ++j) {
        lineIds[2 * j] = kLineRegisters[j][0];
        lineIds[2 * j + 1] = kLineRegisters[j][1];
    }
    for (int32_t j = 0; j < kDelayLines; ++j)
        writeAddressRegisters(2, l.lines + 2 * j, lineIds + 2 * j);
    // Columns 0 and 5 of the decay row are the tap offsets already used by the layout; the other
    // eight are gains, four for each side.
    const int16_t gains[8]
        = { decay[1], decay[2], decay[3], decay[4], decay[6], decay[7], decay[8], decay[9] };
    static constexpr uint16_t kGainIds[8] = { 124, 125, 126, 127, 129, 130, 131, 132 };
    writeQ15(*this, 8, gains, kGainIds);
    static constexpr uint16_t kLeftEarlyIds[5] = { 36, 37, 38, 39, 40 };
    static constexpr uint16_t kRightEarlyIds[5] = { 41, 42, 43, 44, 45 };
    writeAddressRegisters(5, l.leftEarly, kLeftEarlyIds);
    writeAddressRegisters(5, l.rightEarly, kRightEarlyIds);
    uint16_t leftIds[14];
    uint16_t rightIds[14];
    for (int32_t k = 0; k < 14; ++k) {
        leftIds[k] = uint16_t(46 + k);
        rightIds[k] = uint16_t(60 + k);
    }
    writeAddressRegisters(14, l.leftTaps, leftIds);
    writeAddressRegisters(14, l.rightTaps, rightIds);
}

uint32_t CFxSReverb::largestAddress() const
{
    const int32_t rate = getSampleRate();
    // Every address grows with the initial delay and the Decay row's tap offsets: their
    // largest values bound each Room Size row.
    uint32_t initial = 0;
    for (int32_t i = 0; i < kInitialDelaySteps; ++i)
        initial = std::max(initial, initialDelaySamples(rate, uint32_t(initialDelayUnits(i))));
    // Starting from the lowest value lets a column of purely negative offsets give its true
    // maximum.
    int16_t leftOffset = std::numeric_limits<int16_t>::min();
    int16_t rightOffset = std::numeric_limits<int16_t>::min();
    for (int32_t d = 0; d < kDecayRows; ++d) {
        const std::span<const int16_t, kDecayColumns> decay = decayRow(type_, d);
        leftOffset = std::max(leftOffset, decay[0]);
        rightOffset = std::max(rightOffset, decay[5]);
    }
    uint32_t largest = 0;
    for (int32_t roomSize = 0; roomSize < kRoomSizeRows; ++roomSize) {
        // The offsets may come from different decay rows, so the result is an upper bound rather
        // than an address some setting must reach. Using the same layoutOf as the writes keeps the
        // two in step.
        const Layout l = layoutOf(type_, rate, roomSize, leftOffset, rightOffset, initial);
        for (const std::span<const uint32_t> part : { std::span<const uint32_t>(l.lines),
                 std::span<const uint32_t>(l.leftEarly), std::span<const uint32_t>(l.rightEarly),
                 std::span<const uint32_t>(l.leftTaps), std::span<const uint32_t>(l.rightTaps) })
            largest = std::max(largest, *std::max_element(part.begin(), part.end()));
    }
    return largest;
}

void CFxSReverb::calculateDiffusion()
{
    const double x = double(step(kStepDiffusion, 10)) / 10.0;
    const double values[4] = { 1.0 - x, x, 1.0 - x, x };
    // The Q15 words are all zero: the real values arrive only in registers that a mixed write
    // treats as floating point. Step 3 gives 0.7, 0.3, 0.7, 0.3.
    const int16_t q15[4] = {};
    static constexpr uint16_t kIds[4] = { 120, 121, 122, 123 };
    writeMixedRegisters(4, q15, values, kIds);
}

void CFxSReverb::calculateFilter(
    int32_t kind, int32_t frequencyIndex, int32_t gainIndex, const uint16_t* ids, int32_t triples)
{
    // Designed once and copied to each triple, so all the filters of a group stay identical. The
    // unrounded values go along for registers that hold real numbers.
    const FirstOrderDesign d = designFirstOrder(kind, frequencyIndex, gainIndex, getSampleRate());
    const double values[3] = { d.b0, d.b1, d.a1 };
    for (int32_t t = 0; t < triples; ++t)
        writeMixedRegisters(3, d.q15, values, ids + 3 * t);
}

void CFxSReverb::calculateLowShelf()
{
    static constexpr uint16_t kShelfIds[] = { 7, 8, 9, 13, 14, 15, 31, 32, 33, 37, 38, 39 };
    // A stored value of 10 gives index 64, where cut turns into boost. Value 0 gives 54, a cut;
    // value 12 gives 66 for hall but is held at 65 for room and plate.
    const int32_t limit = type_ == ReverbType::kHall ? 66 : 65;
    const int32_t gain = std::min(int32_t(getValue(kStepLowRatio)) + 54, limit);
    calculateFilter(kLowShelf, step(kStepLowFreq, kFrequencyCount - 1), gain, kShelfIds, 4);
}

void CFxSReverb::calculateMix()
{
    const int32_t d = step(kStepMix, 128);
    const double unity = gainOf(64);
    // The shift drops two bits before the multiplication and floor drops the fraction after it: a
    // law of 1003 counts as 250. Reordering these would change the lowest bits.
    auto gain = [unity](int32_t law) { return saturate16(std::floor(double(law >> 2) * unity)); };
    // Both levels read the same curve from opposite ends, so at d = 64 they are equal. The pair is
    // written twice, once for each channel.
    const int16_t dry = gain(mixLaw(128 - d));
    const int16_t wet = gain(mixLaw(d));
    const int16_t q15[4] = { dry, wet, dry, wet };
    static constexpr uint16_t kIds[4] = { 180, 181, 182, 183 };
    writeQ15(*this, 4, q15, kIds);
}

} // namespace qb::reverb
