// Reverb tables: each type's delay, early-tap, reverb-time and decay tables. Only a few rows
// of the device's program are known; the others are filled so that the program behaves like
// a reverb: every line fits its region of the delay memory at any rate, the recursive
// sections stay stable with room to spare, and longer Reverb Time rows decay more slowly.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "TableRegistry.h"

namespace qb::tablegen {
namespace {

using Row = std::vector<double>;

constexpr const char* kTypeNames[3] = { "hall", "room", "plate" };
constexpr const char* kArrayTypes[3] = { "Hall", "Room", "Plate" };

// Calibration of each type's program against its measured decay (T30 over the Room Sizes): the
// time a row aims at is the shown base time times kTowardShown, less a little at the shortest
// times (kShortLean seconds against the base time).
constexpr double kTowardShown[3] = { 1.02, 1.19, 1.25 };
constexpr double kShortLean[3] = { 0.07, 0.08, 0.1 };
// The loop's length a pass, reckoned this far from its mean towards its slowest tones'.
constexpr double kSlowShare[3] = { 0.3, 0.3, 0.5 };
// Row 0's loop aims this much of the time: the plate's shortest loop holds its slowest tones
// longer.
constexpr double kRowZeroLoop[3] = { 1.0, 1.0, 0.8 };
// Where the loop loses too much a pass, the tap line's comb decays in this share of the time
// (less by kShortCombFall a second above 0.6 s, at least kShortCombLeast; the hall's rows 0..3
// and every type's row 0 a share of their own), less kShortFloor seconds.
constexpr double kShortComb[3] = { 0.94, 0.75, 0.93 };
constexpr double kShortCombFall[3] = { 0.35, 0.0, 0.0 };
constexpr double kShortCombLeast[3] = { 0.82, 0.75, 0.93 };
constexpr double kHallShortestComb[4] = { 1.05, 0.7, 0.78, 0.86 };
constexpr double kRowZeroComb[3] = { 1.15, 0.75, 0.6 };
constexpr double kShortFloor[3] = { 0.0, 0.0, 0.15 };
// Where the loop may not lose as little as the time asks, the comb's share of the time.
constexpr double kLongComb[3] = { 0.92, 0.78, 0.85 };
// The dB beyond kMostLoss over which the comb's taps into the loop fade out.
constexpr double kFade = 1000.0;
// The inner elements' own decay, as a share of the loop's time: the plate's single inner
// element (with the one nested in it) holds less, so that its recursion, which the damping and
// the low shelf never reach, does not hold up what they shorten. The hall's and the room's hold
// half: weaker, a pass reached the output mostly one whole loop later, as a separate echo.
constexpr double kInnerShare[3] = { 0.5, 0.5, 0.15 };
// The most recursion gain of the inner elements (the nested one, the outer line's, the last):
// small, so that what they hold does not draw out a second, slower slope.
constexpr double kInnerMost[3][3] = { { 0.2, 0.2, 0.65 }, { 0.4, 0.4, 0.4 }, { 0.3, 0.3, 0.3 } };
// The most loss a loop pass may have and still sound as one tail rather than as echoes (dB):
// the hall's three inner elements spread a pass widest, the plate's one the least.
constexpr double kMostLoss[3] = { 24.0, 30.0, 30.0 };
// The tap line's feedback where the loop carries the time: small, so its period never shows.
constexpr double kTapMost = 0.1;
// The room's rows just above those its tap line carries (a pass losing from kFillFrom dB up to
// kMostLoss) pass so long against their time that the late taps' copies of the early part stand
// apart: the tap line's repeats, falling at the row's rate, fill the tail between them, up to
// kFillMost a period. The hall's three inner elements spread a pass enough; the plate's pass is
// short enough for its copies to overlap.
constexpr double kFillFrom = 20.0;
constexpr double kFillMost[3] = { 0.0, 0.5, 0.0 };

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

// The factor Room Size r puts on the shown time: 0.965 a step below the type's neutral size,
// 1.035 a step above.
int neutralOf(int type)
{
    return type == 0 ? 30 : type == 1 ? 19 : 15;
}

double sizeFactor(int type, int r)
{
    const int c = neutralOf(type) - r;
    return c <= 0 ? std::pow(1.035, -c) : std::pow(0.965, c);
}

// The loops' lines follow the shown time from the known row 0 on, so that a Reverb Time row's
// gains, which do not know the Room Size, decay in the shown time at every size. The other lines
// are geometric per line between row 0 and row 31.
Row delayRowOf(int type, int r)
{
    const Row& first = type == 0 ? kHallDelay0 : type == 1 ? kRoomDelay0 : kPlateDelay0;
    const Row last = type == 0 ? kHallDelay31 : largestRoom(first);
    if (r == 0 || (type == 0 && r == 31))
        return r == 0 ? first : last;
    Row row = geometric(first, last, r, 31);
    if (type == 0) {
        // Each side's pass grows from row 0's to row 31's shortened by its factor at the neutral
        // size, its lines geometric per line and scaled together so that their sum keeps to the
        // pass. (The known rows' passes differ by 2.75 where the shown time does by 3.0.)
        for (const int side : { 5, 14 }) {
            double sum0 = 0.0, sumN = 0.0, sum = 0.0;
            for (int line = side; line < side + 4; ++line) {
                const double neutral = last[size_t(line)] / sizeFactor(0, 31);
                row[size_t(line)] = first[size_t(line)] * std::pow(neutral / first[size_t(line)], r / 30.0);
                sum0 += first[size_t(line)];
                sumN += neutral;
                sum += row[size_t(line)];
            }
            const double pass = sum0 * std::pow(sumN / sum0, r / 30.0);
            for (int line = side; line < side + 4; ++line)
                row[size_t(line)] *= pass / sum;
        }
        return row;
    }
    const double grow = sizeFactor(type, r) / sizeFactor(type, 0);
    for (const int line : { 5, 6, 7, 8, 14, 15, 16, 17 })
        if (first[size_t(line)] >= 8.0)
            row[size_t(line)] = std::min(first[size_t(line)] * grow, lineLimit(line));
    // The early element's line (3, 12) at least 6 % of its side's pass and the entry element's
    // (4, 13) 10 %: their echoes then fill the pass as it grows.
    for (const auto& [early, share] : { std::pair { 3, 0.06 }, std::pair { 4, 0.1 } }) {
        for (const int side : { 0, 1 }) {
            double pass = 0.0;
            for (int i = 0; i < 4; ++i)
                pass += row[size_t(5 + 9 * side + i)] >= 8.0 ? row[size_t(5 + 9 * side + i)] : 0.0;
            const size_t line = size_t(early + 9 * side);
            row[line] = std::min(std::max(row[line], share * pass), lineLimit(int(line)));
        }
    }
    return row;
}

Table delayTable(int type)
{
    static const char* kDescription[3] = {
        "Hall delay line lengths (10-us units) of Room Size 0..31, 18 lines per row. Known: rows 0 and 31;\n"
        "rows between geometric per line; each loop's lines (5..8, 14..17) grow from row 0's to row 31's\n"
        "over the shown time's factor at the neutral size, their sum as the factor does.",
        "Room delay line lengths (10-us units) of Room Size 0..31. Known: row 0; row 31 grows row 0 by the\n"
        "hall's ratios within each line's region of the delay memory; rows between geometric per line; the\n"
        "loop's lines (5..8, 14..17) grow from row 0's as the shown time's Room Size factor, the early and\n"
        "entry lines (3, 4, 12, 13) to at least 6 % and 10 % of their side's loop.",
        "Plate delay line lengths (10-us units) of Room Size 0..31. Known: row 0; row 31 grows row 0 by the\n"
        "hall's ratios within each line's region of the delay memory; rows between geometric per line; the\n"
        "loop's lines (5..7, 14..16) grow from row 0's as the shown time's Room Size factor, the early and\n"
        "entry lines (3, 4, 12, 13) to at least 6 % and 10 % of their side's loop.",
    };
    auto t = table(type, "delay", "Delay", ElementType::kUint16, 18, kDescription[type]);
    for (int r = 0; r < 32; ++r)
        addRow(t, delayRowOf(type, r));
    return t;
}

// One side's loop's main path at Room Size r (10-us units): its outer line and its inner
// elements' lines once each.
double mainPath(int type, bool right, int r)
{
    const Row row = delayRowOf(type, r);
    const size_t first = right ? 14 : 5;
    double sum = 0.0;
    for (size_t i = first; i < first + 4; ++i)
        sum += row[i] >= 8.0 ? row[i] : 0.0;
    return sum;
}

constexpr double kTypeScale[3] = { 1.0, 0.8, 0.5 };
constexpr double kRightSide = 1.083;
// Late taps of each loop, in the order they land in it: the left loop's come from the left tap
// line's entries 6, 7, 8 (and the hall's 16) through its entry element, and from the right tap
// line's entries 12..15; the right loop's the other way round.
struct LateTap {
    bool otherLine;
    int entry;
};
constexpr LateTap kLateTaps[8] = { { false, 6 }, { true, 12 }, { false, 7 }, { true, 13 }, { false, 8 },
    { true, 14 }, { false, 16 }, { true, 15 } };
// They land between these shares of the loop's pass.
constexpr double kFirstLanding = 0.15, kLastLanding = 0.92;
// The room's late taps land apart over each pass and, where its loop carries the decay, weigh
// alike: each copies the early part, and where two landed together they stood over the tail as
// one echo. The hall's loop spreads each copy widest (its last inner element holds 0.65 a
// pass) and the plate's passes within a tenth of a second, shorter than a copy: their taps keep
// these shares of the pass, straight from the tap line, and row 69's weights (landing apart,
// the plate's tail repeats more at the tap line's period and the hall's first return stands
// higher over its tail).
constexpr bool kLandApart[3] = { false, true, false };
constexpr double kFixedLandings[8] = { 0.15, 0.26, 0.37, 0.48, 0.59, 0.70, 0.81, 0.92 };
// The left tap line holds 48000 cells: 499 ms at 96 kHz.
constexpr double kLeftTapLimit = 49900.0;
// The hall's early reflections grow as this power of the shown time's factor.
constexpr double kEarlyGrowth = 0.45;

// Where the late taps land in a loop at Room Size r, as shares of its pass, in kLateTaps' order:
// the fixed shares, or, landing apart, evenly between kFirstLanding and kLastLanding and on
// either side of where the tap line's period tap lands through the entry element.
std::vector<double> landings(int type, bool loopRight, int r)
{
    const int taps = type == 0 ? 8 : 7;
    if (!kLandApart[type]) {
        std::vector<double> fixed(std::begin(kFixedLandings), std::end(kFixedLandings));
        if (taps == 7)
            fixed.erase(fixed.begin() + 6); // the hall's entry 16 alone lands at 0.81
        return fixed;
    }
    const double grow = sizeFactor(0, 30) / sizeFactor(0, 0);
    const double pass = mainPath(type, loopRight, r);
    const double period
        = kHallEarlyLeft0[9] * kTypeScale[type] * (loopRight ? kRightSide : 1.0) * grow * sizeFactor(type, r);
    const double at
        = std::clamp((period + delayRowOf(type, r)[loopRight ? 13 : 4]) / pass, kFirstLanding, kLastLanding);
    // Slots before the period tap's and after it, spaced as evenly as the taps allow.
    const int before = int(std::lround((at - kFirstLanding) / (kLastLanding - kFirstLanding) * taps));
    std::vector<double> out;
    for (int k = 0; k < before; ++k)
        out.push_back(kFirstLanding + (at - kFirstLanding) * k / before);
    for (int k = 1; k <= taps - before; ++k)
        out.push_back(at + (kLastLanding - at) * k / (taps - before));
    return out;
}

// The late taps of a side's tap row at Room Size r: a tap on the other line feeds the other
// side's loop at once, one on its own line its own loop through the entry element.
void placeLateTaps(int type, bool right, int r, Row& row)
{
    const std::vector<double> shares[2] = { landings(type, false, r), landings(type, true, r) };
    size_t landing = 0;
    for (const LateTap& late : kLateTaps) {
        if (size_t(late.entry) >= row.size())
            continue;
        const bool loopRight = late.otherLine ? !right : right;
        const double lands = shares[loopRight][landing++] * mainPath(type, loopRight, r);
        const double entry = late.otherLine || !kLandApart[type] ? 0.0 : delayRowOf(type, r)[right ? 13 : 4];
        row[size_t(late.entry)]
            = std::min(std::max(lands - entry, lands / 2.0), right ? 65535.0 : kLeftTapLimit);
    }
}

// The tap row of a side at the type's neutral size: early taps and the tap line's period as
// the hall's row 0 grown to the hall's neutral size (the hall's early taps by a power of that),
// the taps into each loop spread over its pass so that the loop's input lasts until it first
// returns.
Row neutralTaps(int type, bool right)
{
    const int columns = type == 0 ? 17 : 16;
    const int n = neutralOf(type);
    Row row(kHallEarlyLeft0.begin(), kHallEarlyLeft0.begin() + columns);
    const double side = right ? kRightSide : 1.0;
    const double grow = sizeFactor(0, 30) / sizeFactor(0, 0);
    for (size_t i = 0; i < row.size(); ++i) {
        if (i < 4)
            row[i] *= kTypeScale[type] * side
                * (type == 0        ? std::pow(grow, kEarlyGrowth)
                        : type == 2 ? 1.0 + double(n) / 31.0
                                    : 1.0);
        else
            row[i] *= kTypeScale[type] * side * grow;
    }
    placeLateTaps(type, right, n, row);
    return row;
}

// The taps follow the shown time from the neutral row; the hall's known left row 0 joins them
// geometrically by Room Size 4.
Row earlyRowOf(int type, bool right, int r)
{
    const int n = neutralOf(type);
    const Row neutral = neutralTaps(type, right);
    Row row = neutral;
    if (type == 0 && !right) {
        constexpr int kBlend = 4;
        const Row first(kHallEarlyLeft0.begin(), kHallEarlyLeft0.end());
        if (r == 0)
            return first;
        if (r < kBlend) {
            Row at = neutral;
            for (size_t i = 4; i < at.size(); ++i)
                at[i] *= sizeFactor(type, kBlend);
            for (size_t i = 0; i < 4; ++i)
                at[i] *= std::pow(sizeFactor(type, kBlend), kEarlyGrowth);
            return geometric(first, at, r, kBlend);
        }
    }
    for (size_t i = 4; i < row.size(); ++i)
        row[i] = std::min(row[i] * sizeFactor(type, r), right ? 65535.0 : kLeftTapLimit);
    // The room's entry lines do not all follow the shown time (row 0's is known): its late taps
    // land where the row's own loops put them.
    if (kLandApart[type])
        placeLateTaps(type, right, r, row);
    if (type == 0)
        for (size_t i = 0; i < 4; ++i)
            row[i] = row[i] * std::pow(sizeFactor(type, r), kEarlyGrowth);
    // The plate's early region grows with the size itself.
    if (type == 2)
        for (size_t i = 0; i < 4; ++i)
            row[i] = neutral[i] / (1.0 + double(n) / 31.0) * (1.0 + double(r) / 31.0);
    return row;
}

Table earlyTable(int type, bool right)
{
    const int columns = type == 0 ? 17 : 16;
    std::string description = std::string(kArrayTypes[type]) + (right ? " right" : " left")
        + " early taps (10-us units) of Room Size 0..31: offset, three early spacings, then the tap line's\n"
          "tap positions. Known: hall left row 0. The tap positions follow the shown time's Room Size "
          "factor\n"
          "from the neutral size, where they are the hall's row 0 grown to its neutral size (the taps into\n"
          "the loops spread over each loop's pass); the hall's early entries grow by that factor ^ 0.45,\n"
          "the plate's by 1 + R / 31; right side 1.083 times, room 0.8 and plate 0.5 times the hall's.";
    if (type == 1)
        description
            += "\nThe room's taps into its loops land apart over each pass at every size, those through the\n"
               "entry element its line earlier.";
    auto t = table(type, right ? "early_right" : "early_left", right ? "EarlyRight" : "EarlyLeft",
        ElementType::kUint16, columns, description);
    for (int r = 0; r < 32; ++r)
        addRow(t, earlyRowOf(type, right, r));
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

// Calibration of each type's program against its measured decay (T30 at the neutral Room
// Size): the time it aims at, as a share of the shown time.
double targetSeconds(int type, int r)
{
    const double base = reverbTimeSeconds(r);
    return base * kTowardShown[type] / (1.0 + kShortLean[type] / base);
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

// One side's elements at a Reverb Time row: the early element's gain, the loop's inner
// gains (the element nested in the outer line's inner one, that one, the last), the outer
// element's loop gain and direct share, and the tap line's feedback; with the loop's loss a
// pass (dB) and how much the tap line carries the decay instead of the taps and the loop.
struct SideGains {
    double early, a, b, c, outer, direct, feedback, loss, combShare;
    bool loopCarries;
};

SideGains sideGains(int type, int r, bool right)
{
    const int neutral = neutralOf(type);
    const Row lines = delayRowOf(type, neutral);
    const bool plate = type == 2;
    const size_t first = right ? 14 : 5;
    const double outerLine = lines[first] * 1e-5, bLine = lines[first + 1] * 1e-5,
                 aLine = lines[first + 2] * 1e-5, cLine = plate ? 0.0 : lines[first + 3] * 1e-5;
    const double tapLine = earlyRowOf(type, right, neutral)[9] * 1e-5;
    // The least loss a loop pass may have (dB): above the largest low-shelf boost.
    const double leastLoss = type == 0 ? 3.0 : 1.5;
    const double time = targetSeconds(type, r);
    const double loopTime = time * (r == 0 ? kRowZeroLoop[type] : 1.0);
    SideGains g {};
    // The early element diffuses all it may at every time: the loop's long passes need its echoes.
    g.early = std::sqrt(1.0 - 2.0 * 13107.0 / 32768.0);
    // The loop's length a pass, between its mean (every element's line once) and its
    // slowest tones' (each element holding them for d (1 + g) / (1 - g)).
    const auto passOf = [&](double ga, double gb, double gc) {
        const double mean = outerLine + bLine + aLine + cLine;
        const double slowest
            = outerLine + slowestPass(bLine + slowestPass(aLine, ga), gb) + slowestPass(cLine, gc);
        return mean + kSlowShare[type] * (slowest - mean);
    };
    // The inner elements held back together, so that their shares of a pass keep their weights.
    const double inner = loopTime * kInnerShare[type];
    const double* most = kInnerMost[type];
    double f = std::min({ 1.0, gainFor(aLine, inner) / most[0], gainFor(bLine + aLine, inner) / most[1] });
    if (!plate)
        f = std::min(f, gainFor(cLine, inner) / most[2]);
    g.a = most[0] * f;
    g.b = most[1] * f;
    g.c = plate ? 0.0 : most[2] * f;
    g.loss = 60.0 * passOf(g.a, g.b, g.c) / loopTime;
    const double least = std::max(g.loss, leastLoss);
    g.outer = std::pow(10.0, -least / 20.0);
    // Where a pass would lose more than sounds as one tail, the tap line takes a share of it.
    g.combShare = std::clamp((g.loss - kMostLoss[type]) / kFade, 0.0, 1.0);
    g.loopCarries = least <= g.loss && g.loss <= kMostLoss[type];
    if (least > g.loss) {
        // The loop may not decay as slowly as the time asks: the tap line carries it.
        g.feedback = std::min(gainFor(tapLine, time * kLongComb[type]), 0.995);
    } else if (g.loss > kMostLoss[type]) {
        // The shortest times: the loop loses too much a pass to sound as one tail, the tap
        // line's comb carries the decay with it.
        const double base = reverbTimeSeconds(r);
        double share = std::max(
            kShortCombLeast[type], kShortComb[type] - kShortCombFall[type] * std::max(base - 0.6, 0.0));
        if (type == 0 && r < 4)
            share = kHallShortestComb[r];
        else if (r == 0)
            share = kRowZeroComb[type];
        g.feedback = gainFor(tapLine, std::max(time * share - kShortFloor[type], 0.02));
    } else {
        const double fill = std::clamp((g.loss - kFillFrom) / (kMostLoss[type] - kFillFrom), 0.0, 1.0);
        g.feedback = std::max(std::min(gainFor(tapLine, time / 4), kTapMost),
            fill * std::min(gainFor(tapLine, time), kFillMost[type]));
    }
    // The loop's input lasts a pass, falling at the loop's rate: a direct share d with
    // d g = 1 - d^2 carries its end on into the loop's first return.
    // At least the loop gain, so that the outer element stays an all-pass or passes more.
    g.direct = std::max((-g.outer + std::sqrt(g.outer * g.outer + 4.0)) / 2.0, g.outer);
    return g;
}

// The late taps' weight where they land apart and the loop carries the decay, as row 0 gives the
// early taps into the loop (Q15).
constexpr double kLateTapWeight = 24575.0;

// Loop tap gains: hall rows 0 and 69 are known; room and plate take the hall's first 26
// entries of those. The taps that both rows give the same gain keep it; the others fall with
// their tap's delay at the row's rate, from row 69's gains (or from kLateTapWeight).
Table timeATable(int type)
{
    const int columns = type == 0 ? 28 : 26;
    auto t = table(type, "time_a", "TimeA", ElementType::kInt16, columns,
        std::string(kArrayTypes[type])
            + (type == 1
                    ? " loop tap gains (Q15) of Reverb Time 0..69. Known: none; row 0 and 69 as the hall's\n"
                      "known ones (first 26 entries). Rows between: the late taps fall with their delay at\n"
                      "the row's time, from 24575 where the loop carries the decay towards row 69's gains."
                    : " loop tap gains (Q15) of Reverb Time 0..69. Known: hall rows 0 and 69; rows between "
                      "linear\n(plate) or sqrt(R / 69) of the way (hall, room); room and plate take the "
                      "hall's first 26\nentries."));
    const Row first(kHallTimeA0.begin(), kHallTimeA0.begin() + columns);
    const Row last(kHallTimeA69.begin(), kHallTimeA69.begin() + columns);
    const Row left = neutralTaps(type, false), right = neutralTaps(type, true);
    // The delay of each entry's tap at the neutral size, seconds.
    auto delayOf = [&](int e) {
        if (e == 0 || e == 13)
            return 0.0;
        if (e < 13)
            return left[size_t(e + 3)] * 1e-5;
        if (e < 26)
            return right[size_t(e - 10)] * 1e-5;
        return (e == 26 ? left[16] : right[16]) * 1e-5;
    };
    const double longest = targetSeconds(type, 69);
    for (int r = 0; r < 70; ++r) {
        if (r == 0 || r == 69) {
            addRow(t, r == 0 ? first : last);
            continue;
        }
        Row row = last;
        const double time = targetSeconds(type, r);
        // Where the tap line carries the decay, its taps into the loops fall silent as row 0's.
        const SideGains gains = sideGains(type, r, false);
        const double share = 1.0 - gains.combShare;
        // Landing apart where the loop carries the decay, the late taps weigh alike, so that no
        // copy of the early part stands out, and come to row 69's weights as the time nears its.
        const double towardLast = kLandApart[type] && gains.loopCarries ? time / longest : 1.0;
        for (int e = 0; e < columns; ++e)
            if (first[size_t(e)] != last[size_t(e)]) {
                const double weight
                    = kLateTapWeight * (1.0 - towardLast) + std::fabs(last[size_t(e)]) * towardLast;
                row[size_t(e)] = share * std::copysign(weight, last[size_t(e)])
                    * std::pow(10.0, -3.0 * delayOf(e) * (1.0 / time - 1.0 / longest));
            }
        addRow(t, row);
    }
    return t;
}

Table timeBTable(int type)
{
    auto t = table(type, "time_b", "TimeB", ElementType::kInt16, 22,
        std::string(kArrayTypes[type])
            + " early and loop all-pass coefficients and tap-line feedback (Q15) of Reverb Time 0..69. None\n"
              "known: set so that the program decays in the row's time at the neutral Room Size.");
    const bool plate = type == 2;
    auto q15 = [](double v) { return std::round(v * 32768.0); };
    for (int r = 0; r < 70; ++r) {
        int16_t cells[2][11] = {};
        for (int k = 0; k < 2; ++k) {
            const SideGains g = sideGains(type, r, k == 1);
            const double sign = k == 1 ? -1.0 : 1.0; // the right side's elements mirror the left's
            const double e = q15(g.early / 2.0);
            const double o = q15(g.outer / 2.0);
            const double od = std::min(q15(g.direct / 2.0), 16384.0);
            const double qb = q15(g.b / 2.0) * sign;
            const double qa = q15(g.a / 2.0) * sign;
            const double qc = q15(g.c / 2.0) * sign;
            const int16_t row[11] = {
                int16_t(-e), int16_t(e), // early element
                int16_t(od), int16_t(-o), // outer element: direct share, loop gain
                int16_t(-qb), int16_t(qb), // inner element of the outer line
                int16_t(qa), int16_t(-qa), // the element nested in it
                int16_t(plate ? 16384 : -qc), int16_t(plate ? 0 : qc), // last element
                int16_t(std::min(q15(g.feedback), 32767.0)), // tap-line feedback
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
