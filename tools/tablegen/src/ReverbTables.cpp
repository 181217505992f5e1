// Reverb tables: each type's delay, early-tap, reverb-time and decay tables. Only a few rows
// of the device's program are known; the others are filled so that the program behaves like
// a reverb: every line fits its region of the delay memory at any rate, the recursive
// sections stay stable with room to spare, and longer Reverb Time rows decay more slowly.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "TableRegistry.h"

namespace qb::tablegen {
namespace {

using Row = std::vector<double>;

constexpr const char* kTypeNames[3] = { "hall", "room", "plate" };
constexpr const char* kArrayTypes[3] = { "Hall", "Room", "Plate" };

// Calibration of each type's program against its measured decay (T30 at the neutral Room
// Size), and of the tap line where it carries the time.
// Calibration against the program's measured decay (T30 at the neutral Room Size): every type
// leans towards the fall of the editor graph's envelope (as a T30 about 0.85, 0.95 and 1.07
// of the shown time for hall, room and plate), and where the loop carries the decay, its
// elements' slowest tones lengthen it by a factor of its own per type.
constexpr double kHallToward = 0.85;
// Above 20 s (25 and 30 s) the hall's tap line alone carries the time, fed back close to one,
// and the damping's small loss a pass shortens it more: those rows lean less.
constexpr double kHallLongToward = 0.9;
constexpr double kRoomToward = 0.95;
constexpr double kPlateToward = 1.03;
constexpr double kLoopToward[3] = { 0.95, 0.9, 0.95 };
// The loop's length a pass, reckoned this far from its mean towards its slowest tones'.
constexpr double kSlow = 0.3;
// The inner elements' own decay, as a share of the loop's time: the plate's single inner
// element (with the one nested in it) holds less, so that its recursion, which the damping and
// the low shelf never reach, does not hold up what they shorten. The hall's and the room's hold
// half: weaker, a pass reached the output mostly one whole loop later, as a separate echo.
constexpr double kInnerShare[3] = { 0.5, 0.5, 0.15 };
// The most recursion gain of the inner elements (the nested one, the outer line's, the last).
constexpr double kInnerMost[3][3] = { { 0.55, 0.65, 0.65 }, { 0.55, 0.65, 0.65 }, { 0.5, 0.6, 0.6 } };
// The most loss a loop pass may have and still sound as one tail rather than as echoes (dB):
// the hall's three inner elements spread a pass widest, the plate's one the least.
constexpr double kMostLoss[3] = { 16.0, 12.0, 6.0 };
// The tap line's feedback where the loop carries the time: small, so its period never shows.
constexpr double kTapMost = 0.1;

// Known rows.
const Row kHallDelay0
    = { 100, 168, 0, 295, 517, 5456, 7272, 5152, 907, 91, 143, 0, 268, 517, 6365, 7272, 5454, 1816 };
const Row kHallDelay31 = { 995, 1637, 0, 2830, 5007, 24544, 13331, 3937, 9982, 864, 1349, 0, 2576, 5007,
    26068, 13939, 3939, 11819 };
const Row kRoomDelay0
    = { 168, 102, 16, 290, 617, 10741, 8483, 3333, 2726, 141, 88, 23, 272, 617, 10914, 9091, 3365, 2726 };
const Row kPlateDelay0
    = { 102, 168, 16, 290, 508, 1040, 1229, 3438, 1, 88, 141, 23, 263, 508, 1156, 1390, 3524, 1 };
const Row kHallTimeA0 = { 32767, 32767, 24575, 0, 0, 0, 0, -32767, 24575, 0, 0, 0, 0, 32767, -32767, 24575, 0,
    0, 0, 0, -32767, 24575, 0, 0, 0, 0, 0, 0 };
const Row kHallTimeA69 = { 32767, 32767, 24575, -31128, 17366, 23592, -17038, -32767, 24575, 31128, -24575,
    -23919, 16055, 32767, -32767, 24575, -30473, 24575, 29490, -29490, -32767, 24575, 31783, -31128, 23919,
    -29490, 13106, 23919 };
const Row kHallDecay0 = { -3980, 21298, 5898, 3276, 4915, -5941, 20643, 6553, 3276, 4915 };
const Row kHallEarlyLeft0
    = { 1431, 2014, 2159, 889, 671, 1324, 1551, 2660, 3610, 4721, 399, 998, 1723, 2993, 4558, 5995, 5401 };

// Longest line a region of the delay memory holds at any rate (96 kHz takes 0.96 samples
// per 10 us): lines 0..4 and 9..13 have 9600 cells, the others 28800.
double lineLimit(int line)
{
    return (line <= 4 || (line >= 9 && line <= 13)) ? 9900.0 : 29900.0;
}

Table table(int type, const char* what, const char* arrayWhat, ElementType element, int columns,
    std::string description)
{
    Table t;
    t.file = std::string("reverb_") + kTypeNames[type] + "_" + what;
    t.arrayName = std::string("kReverb") + kArrayTypes[type] + arrayWhat;
    t.type = element;
    t.columns = columns;
    t.description = std::move(description);
    return t;
}

void addRow(Table& t, const Row& values)
{
    std::vector<std::string> cells;
    for (double v : values)
        cells.push_back(formatRounded(std::round(v), 0));
    t.rows.push_back(std::move(cells));
}

// Row r of 0..last between two known rows, geometric per entry (lengths grow by ratios).
Row geometric(const Row& first, const Row& last, int r, int lastRow)
{
    Row out(first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        if (first[i] <= 0.0 || last[i] <= 0.0 || first[i] == last[i]) {
            out[i] = first[i];
            continue;
        }
        out[i] = first[i] * std::pow(last[i] / first[i], double(r) / lastRow);
    }
    return out;
}

// A fraction of the way from one row to another, per entry.
Row towards(const Row& first, const Row& last, double fraction)
{
    Row out(first.size());
    for (size_t i = 0; i < first.size(); ++i)
        out[i] = first[i] + (last[i] - first[i]) * fraction;
    return out;
}

Row linear(const Row& first, const Row& last, int r, int lastRow)
{
    return towards(first, last, double(r) / lastRow);
}

// Row 31 of room and plate: row 0 grown by the hall's ratios, within each line's region;
// lines shorter than 8 units (switched off) keep their length.
Row largestRoom(const Row& row0)
{
    Row out(row0.size());
    for (size_t i = 0; i < row0.size(); ++i) {
        // The hall's switched-off diffusers (entries 2, 11) give no ratio: take their
        // neighbours'.
        const size_t from = (i == 2 || i == 11) ? i - 1 : i;
        const double ratio = kHallDelay31[from] / kHallDelay0[from];
        out[i] = row0[i] < 8.0 ? row0[i] : std::min(row0[i] * ratio, lineLimit(int(i)));
    }
    return out;
}

// How much the plate's loop lines (outer, inner, the element nested in it) grow from row 0 to
// row 31. Its row-0 loop is under a third of the hall's: grown by the hall's ratios, a pass at
// the neutral size is too short to lose the least it must (more than the low shelf's boost) at
// times of a few seconds, and the tap line, fed back hard, carried those tails as a comb at
// its period. Grown more, the loop carries them and the tap line stays quiet. The nested
// element keeps its 34 ms: grown too, the bulk of a pass came after a lull of 10 ms or more,
// 8 dB below the early part at the Plate1 preset.
constexpr double kPlateLoopGrowth[3] = { 12.0, 6.0, 1.0 };

// Lines of the hall that reach row 31's lengths only at the largest sizes: at row R they are a
// fraction (R / 31)^k of the way from row 0's (on a log scale). Grown geometrically, at the
// neutral size the short lines (input diffusers, early and loop-entry all-passes) stood at
// 9-46 ms, and their echoes came too far apart for the tail to turn dense early (k = 14: 5-24
// ms); and the loop's outer line stood at 233 ms of a 497 ms loop, so the early part had died
// away 30 dB before the loop first returned, as a separate burst. The outer line (k = 80, 60
// ms) now returns while the early part still sounds, the inner element on it (k = 30, 76 ms)
// brings the bulk of each pass soon after, and the last element's short line (k = 40, 10 ms)
// spreads each return.
struct LineCurve {
    int lines[8];
    double k;
};
constexpr LineCurve kHallCurves[4]
    = { { { 0, 1, 3, 4, 9, 10, 12, 13 }, 14.0 }, { { 5, 14, -1, -1, -1, -1, -1, -1 }, 80.0 },
          { { 6, 15, -1, -1, -1, -1, -1, -1 }, 30.0 }, { { 8, 17, -1, -1, -1, -1, -1, -1 }, 40.0 } };
// The room's: its inner element on the outer line (k = 30) and its last element's line (k =
// 10) stay near row 0's but for the largest sizes, and its outer line is 0.6 of row 0's at
// every other size (64 ms), for the same reasons.
constexpr LineCurve kRoomCurves[2]
    = { { { 6, 15, -1, -1, -1, -1, -1, -1 }, 30.0 }, { { 8, 17, -1, -1, -1, -1, -1, -1 }, 10.0 } };
constexpr double kRoomOuter = 0.6;

Row delayRowOf(int type, int r)
{
    const Row& first = type == 0 ? kHallDelay0 : type == 1 ? kRoomDelay0 : kPlateDelay0;
    Row last = type == 0 ? kHallDelay31 : largestRoom(first);
    if (type == 2) {
        for (int k = 0; k < 3; ++k) {
            for (const int line : { 5 + k, 14 + k })
                last[size_t(line)] = std::min(first[size_t(line)] * kPlateLoopGrowth[k], lineLimit(line));
        }
    }
    Row row = r == 0 ? first : r == 31 ? last : geometric(first, last, r, 31);
    const std::span<const LineCurve> curves = type == 0 ? std::span<const LineCurve>(kHallCurves)
        : type == 1                                     ? std::span<const LineCurve>(kRoomCurves)
                                                        : std::span<const LineCurve>();
    if (r > 0 && r < 31) {
        for (const LineCurve& curve : curves) {
            const double f = std::pow(double(r) / 31.0, curve.k);
            for (const int line : curve.lines)
                if (line >= 0)
                    row[size_t(line)]
                        = first[size_t(line)] * std::pow(last[size_t(line)] / first[size_t(line)], f);
        }
    }
    if (type == 1 && r > 0) {
        for (const int line : { 5, 14 })
            row[size_t(line)] = first[size_t(line)] * kRoomOuter;
    }
    return row;
}

Table delayTable(int type)
{
    static const char* kDescription[3] = {
        "Hall delay line lengths (10-us units) of Room Size 0..31, 18 lines per row. Known: rows 0 and 31;\n"
        "rows between geometric per line (on a log scale (R / 31)^k of the way: the short lines 0, 1, 3, 4,\n"
        "9, 10, 12, 13 k = 14, the loop's lines 5, 14 k = 80, 6, 15 k = 30 and 8, 17 k = 40).",
        "Room delay line lengths (10-us units) of Room Size 0..31. Known: row 0; row 31 grows row 0 by the\n"
        "hall's ratios within each line's region of the delay memory; rows between geometric per line (the\n"
        "loop's lines 6, 15: (R / 31)^30 of the way, 8, 17: (R / 31)^10); the loop's outer lines 5, 14 are\n"
        "0.6 of row 0's above row 0.",
        "Plate delay line lengths (10-us units) of Room Size 0..31. Known: row 0; row 31 grows row 0 by the\n"
        "hall's ratios within each line's region of the delay memory (the loop lines 5..7 and 14..16 by\n"
        "12, 6 and 1); rows between geometric per line.",
    };
    auto t = table(type, "delay", "Delay", ElementType::kUint16, 18, kDescription[type]);
    for (int r = 0; r < 32; ++r)
        addRow(t, delayRowOf(type, r));
    return t;
}

// Early taps: the hall's left row 0 is known; the other rows grow with the room by a factor
// of their own per type: the offset and early spacings (the plate's to twice row 0 at row 31;
// the hall's and the room's stay, so that their early reflections come close together) and the tap
// line's positions (the plate's to three times, so its feedback delay follows the Room Size's
// factor on the shown time; the hall's and the room's to 1.15 and 1.3 times, so that the taps
// into the loop come early and close and the tail turns dense within 150 ms, while the hall's
// feedback tap stays clear of twice its loop-entry line). The right side is the left one
// lengthened by 8.3 % so the two sides do not coincide, and room and plate take the first 16
// entries at 0.8 and 0.5 times (the plate's early region is the shortest).
constexpr double kEarlyGrowth[3] = { 0.0, 0.0, 1.0 };
constexpr double kTapGrowth[3] = { 0.15, 0.3, 2.0 };
// The hall's and the room's taps into the other side's loop and the hall's last tap (entries 10
// and on) grow more, so the loop's input lasts until the loop first returns.
constexpr double kLateTapGrowth[3] = { 0.4, 0.8, 2.0 };

Row earlyRowOf(int type, bool right, int r)
{
    const int columns = type == 0 ? 17 : 16;
    Row row(kHallEarlyLeft0.begin(), kHallEarlyLeft0.begin() + columns);
    if (type != 0 || r != 0 || right) {
        const double typeScale = type == 0 ? 1.0 : type == 1 ? 0.8 : 0.5;
        const double side = right ? 1.083 : 1.0;
        for (size_t i = 0; i < row.size(); ++i)
            row[i] *= typeScale * side
                * (1.0
                    + (i < 4           ? kEarlyGrowth
                              : i < 10 ? kTapGrowth
                                       : kLateTapGrowth)[type]
                        * r / 31.0);
    }
    return row;
}

Table earlyTable(int type, bool right)
{
    const int columns = type == 0 ? 17 : 16;
    std::string description = std::string(kArrayTypes[type]) + (right ? " right" : " left")
        + " early taps (10-us units) of Room Size 0..31: offset, three early spacings, then the tap line's\n"
          "tap positions. Known: hall left row 0; every other row is that row scaled by 1 + j * R / 31 (the\n"
          "first four entries; j = 0 hall and room, 1 plate) or 1 + k * R / 31 (the others; k = 0.15 hall,\n"
          "0.3 room, 2 plate; from the eleventh entry on 0.4 hall, 0.8 room), by 1.083 for the right side\n"
          "and by 0.8 (room) or 0.5 (plate).";
    auto t = table(type, right ? "early_right" : "early_left", right ? "EarlyRight" : "EarlyLeft",
        ElementType::kUint16, columns, description);
    for (int r = 0; r < 32; ++r)
        addRow(t, earlyRowOf(type, right, r));
    return t;
}

// Loop tap gains: hall rows 0 and 69 are known; room and plate take the hall's first 26
// entries. The plate's rows between are linear; the hall's and the room's go by the square
// root of the row, so that at a few seconds the taps that row 0 leaves silent already feed
// the loop at half their gain or more, and the tail turns dense early.
Table timeATable(int type)
{
    const int columns = type == 0 ? 28 : 26;
    auto t = table(type, "time_a", "TimeA", ElementType::kInt16, columns,
        std::string(kArrayTypes[type])
            + " loop tap gains (Q15) of Reverb Time 0..69. Known: hall rows 0 and 69; rows between linear\n"
              "(plate) or sqrt(R / 69) of the way (hall, room); room and plate take the hall's first 26\n"
              "entries.");
    const Row first(kHallTimeA0.begin(), kHallTimeA0.begin() + columns);
    const Row last(kHallTimeA69.begin(), kHallTimeA69.begin() + columns);
    for (int r = 0; r < 70; ++r)
        addRow(t, towards(first, last, type == 2 ? r / 69.0 : std::sqrt(r / 69.0)));
    return t;
}

double reverbTimeSeconds(int r)
{
    if (r <= 46)
        return (3 + r) / 10.0;
    if (r <= 57)
        return 5.0 + (r - 47) * 0.5;
    if (r <= 67)
        return 11.0 + (r - 58);
    return r == 68 ? 25.0 : 30.0;
}

// An all-pass element with recursion gain g on a line of d seconds holds some frequencies for
// up to d (1 + g) / (1 - g) seconds per pass: what its slowest tones take.
double slowestPass(double d, double g)
{
    return d * (1.0 + g) / (1.0 - g);
}

// Gain per pass of a d-second recursion that decays by 60 dB in time seconds.
double gainFor(double d, double time)
{
    return std::pow(10.0, -3.0 * d / time);
}

// The largest recursion gain, at most most, of an all-pass element on a d-second line (plus
// nested seconds within its loop) whose slowest tones still decay within time.
double allPassGain(double d, double nested, double time, double most)
{
    double g = most;
    for (int i = 0; i < 60; ++i)
        g = std::min(most, gainFor(slowestPass(d, g) + nested, time));
    return g;
}

// Early and loop all-pass coefficients and the tap-line feedback, none known. They are set so
// that the program decays in the row's time T at the type's neutral Room Size (where the shown
// time is the base time). A recursion of gain g per pass of a d-second loop loses 60 dB in
// 3 d / -log10(g) seconds.
//
// Where the loop is short enough against T to lose at most kMostLoss dB a pass (more would be
// heard as echoes of the loop), the loop carries the late decay: its damping and low-shelf
// sections act once a pass, so High Ratio and Low Ratio shape the tail the way the editor's
// graph draws (as far as a pass of those filters goes). The outer element is then an exact
// all-pass; its inner elements, pairs (a, -a) of recursion gain |a| / 0x4000, diffuse at most
// at most kInnerMost and die out in a share of the time, so that the
// shelf's shortened lows are not held up by them. Low Ratio's shelf adds up to +2 dB (hall)
// or +1 dB (room, plate) a pass, so the loop loses at least 3 or 2 dB: boosted lows still
// fall. Where the time asks for less loss than that, the loop decays as slowly as it may and
// the tap line (a plain delay fed back from its sixth tap, gain at most 0.995) carries the
// rest; elsewhere the tap line's feedback stays at a tenth at most, so that its period never
// shows in the tail.
//
// Where the loop is too long for the time, the tap line carries the decay: the loop decays
// in T / 2, its elements' slowest tones (d (1 + g) / (1 - g) seconds a pass) within T / 3,
// and the outer element's direct share grows towards one (0x4000 passes its input straight
// through), so the output starts with the loop's input and not one loop length later. The
// early all-pass decays within T / 3 in both cases. The plate's last line of each loop has no
// length (its delay entries are 1): its element passes its input through (a = 0x4000,
// b = 0), so nothing reads that line.
Table timeBTable(int type)
{
    auto t = table(type, "time_b", "TimeB", ElementType::kInt16, 22,
        std::string(kArrayTypes[type])
            + " early and loop all-pass coefficients and tap-line feedback (Q15) of Reverb Time 0..69. None\n"
              "known: set so that the program decays in the row's time at the neutral Room Size.");
    const int neutral = type == 0 ? 30 : type == 1 ? 19 : 15;
    const Row lines = delayRowOf(type, neutral);
    const bool plate = type == 2;
    // The least loss a loop pass may have (dB): above the largest low-shelf boost.
    const double leastLoss = type == 0 ? 3.0 : 2.0;
    auto q15 = [](double v) { return std::round(v * 32768.0); };
    // One side: its loop lines (outer, inner B holding A, inner C), early line and tap line.
    struct Side {
        double outer, b, a, c, early, tap;
        double sign; // the right side's elements mirror the left's
    };
    const Row left = earlyRowOf(type, false, neutral);
    const Row right = earlyRowOf(type, true, neutral);
    const Side sides[2] = {
        { lines[5] * 1e-5, lines[6] * 1e-5, lines[7] * 1e-5, lines[8] * 1e-5, lines[3] * 1e-5, left[9] * 1e-5,
            1.0 },
        { lines[14] * 1e-5, lines[15] * 1e-5, lines[16] * 1e-5, lines[17] * 1e-5, lines[12] * 1e-5,
            right[9] * 1e-5, -1.0 },
    };
    const double earlyMost = std::sqrt(1.0 - 2.0 * 13107.0 / 32768.0);
    const double toward = type == 0 ? kHallToward : type == 1 ? kRoomToward : kPlateToward;
    for (int r = 0; r < 70; ++r) {
        const double time
            = reverbTimeSeconds(r) * (type == 0 && reverbTimeSeconds(r) > 20.0 ? kHallLongToward : toward);
        const double loopTime = time * kLoopToward[type];
        int16_t cells[2][11] = {};
        for (int k = 0; k < 2; ++k) {
            const Side& sd = sides[k];
            const double early = allPassGain(sd.early, 0.0, time / 3, earlyMost);
            double a, b, c, outer, feedback, direct;
            // The loop's length a pass, between its mean (every element's line once) and its
            // slowest tones' (each element holding them for d (1 + g) / (1 - g)).
            const auto passOf = [&](double ga, double gb, double gc) {
                const double mean = sd.outer + sd.b + sd.a + (plate ? 0.0 : sd.c);
                const double slowest = sd.outer + slowestPass(sd.b + slowestPass(sd.a, ga), gb)
                    + (plate ? 0.0 : slowestPass(sd.c, gc));
                return mean + kSlow * (slowest - mean);
            };
            if (60.0 * (sd.outer + sd.b + sd.a + (plate ? 0.0 : sd.c)) / time <= kMostLoss[type]) {
                // The loop carries the decay.
                const double inner = loopTime * kInnerShare[type];
                a = std::min(gainFor(sd.a, inner), kInnerMost[type][0]);
                b = std::min(gainFor(sd.b + sd.a, inner), kInnerMost[type][1]);
                c = plate ? 0.0 : std::min(gainFor(sd.c, inner), kInnerMost[type][2]);
                const double loss = 60.0 * passOf(a, b, c) / loopTime;
                const double least = std::max(loss, leastLoss);
                outer = std::pow(10.0, -least / 20.0);
                feedback = least > loss ? std::min(gainFor(sd.tap, time), 0.995)
                                        : std::min(gainFor(sd.tap, time / 4), kTapMost);
                direct = outer; // an exact all-pass
            } else {
                // Too long a loop for the time: the tap line carries it, the loop decays in
                // T / 2 and the output starts with the loop's input.
                a = allPassGain(sd.a, 0.0, time / 3, 0.5);
                b = allPassGain(sd.b, slowestPass(sd.a, a), time / 3, 0.45);
                c = plate ? 0.0 : allPassGain(sd.c, 0.0, time / 3, 0.55);
                const double loop
                    = sd.outer + slowestPass(sd.b + slowestPass(sd.a, a), b) + slowestPass(sd.c, c);
                outer = std::min(gainFor(loop, time / 2), type == 0 ? 0.75 : 0.85);
                feedback = std::min(gainFor(sd.tap, time), 0.995);
                const double q = gainFor(sd.outer + sd.b + sd.a + sd.c, time);
                const double p = q - outer;
                direct = std::max(outer, std::min(1.0, (-p + std::sqrt(p * p + 4.0)) / 2.0));
            }
            const double e = q15(early / 2.0);
            const double o = q15(outer / 2.0);
            const double od = std::min(q15(direct / 2.0), 16384.0);
            const double qb = q15(b / 2.0) * sd.sign;
            const double qa = q15(a / 2.0) * sd.sign;
            const double qc = q15(c / 2.0) * sd.sign;
            const int16_t row[11] = {
                int16_t(-e), int16_t(e), // early element
                int16_t(od), int16_t(-o), // outer element: direct share, loop gain
                int16_t(-qb), int16_t(qb), // inner element of the outer line
                int16_t(qa), int16_t(-qa), // the element nested in it
                int16_t(plate ? 16384 : -qc), int16_t(plate ? 0 : qc), // last element
                int16_t(std::min(q15(feedback), 32767.0)), // tap-line feedback
            };
            std::copy(row, row + 11, cells[k]);
        }
        const Row row = {
            double(cells[0][0]), double(cells[0][1]), // c72, c75
            double(cells[0][2]), double(cells[0][3]), double(cells[0][4]), double(cells[0][5]), // outer, B
            double(cells[0][6]), double(cells[0][7]), double(cells[0][8]), double(cells[0][9]), // A, C
            double(cells[1][0]), double(cells[1][1]), // c76, c79
            double(cells[1][2]), double(cells[1][3]), double(cells[1][4]), double(cells[1][5]),
            double(cells[1][6]), double(cells[1][7]), double(cells[1][8]), double(cells[1][9]),
            double(cells[0][10]), double(cells[1][10]), // c148, c163
        };
        addRow(t, row);
    }
    return t;
}

// Early tap offsets and gains of Decay 0..63: the hall's row 0 is known; offsets move to
// +2000 (20 ms) at row 63 and the gains fall to half. Room and plate use the same rows.
Table decayTable(int type)
{
    auto t = table(type, "decay", "Decay", ElementType::kInt16, 10,
        std::string(kArrayTypes[type])
            + " early tap offsets (signed 10-us units, entries 0 and 5) and gains (Q15) of Decay 0..63.\n"
              "Known: hall row 0; offsets linear to 2000 at row 63, gains linear to half; every type the "
              "same.");
    Row last = kHallDecay0;
    last[0] = last[5] = 2000.0;
    for (int i : { 1, 2, 3, 4, 6, 7, 8, 9 })
        last[size_t(i)] = kHallDecay0[size_t(i)] / 2.0;
    for (int r = 0; r < 64; ++r)
        addRow(t, linear(kHallDecay0, last, r, 63));
    return t;
}

template <int Type> Table delayOf()
{
    return delayTable(Type);
}
template <int Type> Table earlyLeftOf()
{
    return earlyTable(Type, false);
}
template <int Type> Table earlyRightOf()
{
    return earlyTable(Type, true);
}
template <int Type> Table timeAOf()
{
    return timeATable(Type);
}
template <int Type> Table timeBOf()
{
    return timeBTable(Type);
}
template <int Type> Table decayOf()
{
    return decayTable(Type);
}

const FamilyRegistration kReverb("reverb",
    { delayOf<0>, delayOf<1>, delayOf<2>, earlyLeftOf<0>, earlyLeftOf<1>, earlyLeftOf<2>, earlyRightOf<0>,
        earlyRightOf<1>, earlyRightOf<2>, timeAOf<0>, timeAOf<1>, timeAOf<2>, timeBOf<0>, timeBOf<1>,
        timeBOf<2>, decayOf<0>, decayOf<1>, decayOf<2> });

} // namespace
} // namespace qb::tablegen
