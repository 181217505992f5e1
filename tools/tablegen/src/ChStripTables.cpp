// Channel-strip tables: the value scales of the parameter steps and the meter thresholds.
// Scales with a closed rule are written from the rule; the release scale is known only at
// some rows, and is filled log-linearly between them.
#include <cmath>
#include <iterator>
#include <map>

#include "TableRegistry.h"

namespace qb::tablegen {
namespace {

// Builds the channel-strip tables as rows of already formatted text, one cell per row, with the
// row index being the parameter step or the meter threshold's position. Each builder starts from a
// shared helper that sets only the file, array name and description and leaves the table's other
// fields at their defaults, then appends its rows in ascending order. The two meter tables share
// one dB-to-linear routine. The builders keep no state between calls, so their order does not
// matter; the registration at the end ties them to one family name.
Table oneColumn(const char* file, const char* arrayName, const char* description)
{
    Table t;
    t.file = file;
    t.arrayName = arrayName;
    t.description = description;
    return t;
}

Table frequencyTable()
{
    // The R40 preferred numbers of one decade (ISO 3), times 100.
    static constexpr int kR40[40] = { 100, 106, 112, 118, 125, 132, 140, 150, 160, 170, 180, 190, 200, 212,
        224, 236, 250, 265, 280, 300, 315, 335, 355, 375, 400, 425, 450, 475, 500, 530, 560, 600, 630, 670,
        710, 750, 800, 850, 900, 950 };
    auto t = oneColumn("chstrip_frequency", "kChStripFrequency",
        "Frequency in Hz of the EQ and side-chain frequency steps 0..124: the R40 series from 16 Hz to "
        "20 kHz.");
    for (int i = 0; i <= 124; ++i) {
        const int n = i + 8; // step 0 is 160 / 10
        // The integer division picks the decade and the remainder picks the entry in it, so n / 40
        // must stay an int expression. Step 32 gives n = 40, hence 100 * 10^0 = 100 Hz; step 124
        // gives n = 132, entry 12 (200) times 10^2 = 20000 Hz.
        const double hz = kR40[n % 40] * std::pow(10.0, n / 40 - 1);
        t.rows.push_back({ formatRounded(hz, 1) });
    }
    return t;
}

Table qTable()
{
    auto t
        = oneColumn("chstrip_q", "kChStripQ", "Q of the Q steps 0..60: 0.5 * 2^(step/12) to two decimals.");
    for (int i = 0; i <= 60; ++i) {
        // The divisor has to be a double, or the exponent would move only every twelfth step. Q
        // doubles every 12 steps: 0.5 at step 0, 1.0 at step 12, 16 at step 60.
        t.rows.push_back({ formatRounded(0.5 * std::pow(2.0, i / 12.0), 2) });
    }
    return t;
}

Table attackTable()
{
    auto t = oneColumn("chstrip_attack", "kChStripAttack",
        "Compressor attack time in ms of the attack steps 0..283: 0.010 + 0.001 * step up to step 27, "
        "then\n4 * 20^((step - 183)/100) to three decimals below 10 ms and two from 10 ms.");
    for (int i = 0; i <= 283; ++i) {
        if (i <= 27) {
            t.rows.push_back({ formatRounded(0.010 + 0.001 * i, 3) });
            continue;
        }
        // Step 183 gives 4 ms and step 283 gives 80 ms.
        const double ms = 4.0 * std::pow(20.0, (i - 183) / 100.0);
        // The unrounded time chooses the decimals: step 213 (about 9.83 ms) still gets three, step
        // 214 (about 10.12 ms) is the first with two.
        t.rows.push_back({ formatRounded(ms, ms < 10.0 ? 3 : 2) });
    }
    return t;
}

Table releaseTable()
{
    // Rows known from the device and the effect; the rest is log-linear between them, which
    // keeps every value within 1 % of 10 * 10^((step - 28)/136) and strictly rising.
    static const std::map<int, double> kKnown = {
        { 0, 6.2 },
        { 1, 6.3 },
        { 5, 6.8 },
        { 24, 9.3 },
        { 28, 10.0 },
        { 100, 33.9 },
        { 123, 50.0 },
        { 150, 79.0 },
        { 164, 100.1 },
        { 200, 184.0 },
        { 205, 200.3 },
        { 250, 428.8 },
        { 259, 499.3 },
        { 299, 982.2 },
        { 300, 999.0 },
    };
    auto t = oneColumn("chstrip_release", "kChStripRelease",
        "Compressor release time in ms of the release steps 0..300. Known rows: 0 1 5 24 28 100 123 "
        "150 164 200 205\n250 259 299 300; between them log-linear, to 0.1 ms.");
    for (int i = 0; i <= 300; ++i) {
        const auto hit = kKnown.find(i);
        if (hit != kKnown.end()) {
            t.rows.push_back({ formatRounded(hit->second, 1) });
            continue;
        }
        // Steps 0 and 300 are both keys of the map, so a step that reaches this line has a known
        // row on either side. Without either end key, the lookup or std::prev would run off the
        // map.
        const auto above = kKnown.upper_bound(i);
        const auto below = std::prev(above);
        const double f = double(i - below->first) / double(above->first - below->first);
        // Interpolates the logarithm, so equal steps multiply by equal ratios. Step 2 lies a
        // quarter of the way from step 1 to step 5: 6.3 * (6.8 / 6.3)^0.25 = 6.42, written as 6.4.
        const double ms = below->second * std::exp(std::log(above->second / below->second) * f);
        t.rows.push_back({ formatRounded(ms, 1) });
    }
    return t;
}

Table ratioTable()
{
    auto t = oneColumn("chstrip_ratio", "kChStripRatio",
        "Compressor ratio (n:1) of the ratio steps 0..120; 3000 stands for infinity.");
    for (int i = 0; i <= 120; ++i) {
        double r = 0.0;
        if (i <= 60) {
            // Each branch starts one of its own increments above the previous branch's end: this
            // one ends at 4.0 and the next begins at 4.1. Moving a boundary therefore means
            // changing the next branch's start value and offset too.
            r = 1.0 + 0.05 * i;
        } else if (i <= 70) {
            r = 4.1 + 0.1 * (i - 61);
        } else if (i <= 80) {
            r = 5.2 + 0.2 * (i - 71);
        } else if (i <= 86) {
            r = 7.5 + 0.5 * (i - 81);
        } else if (i <= 96) {
            r = 11.0 + (i - 87);
        } else if (i <= 106) {
            r = 22.0 + 2.0 * (i - 97);
        } else if (i <= 112) {
            r = 45.0 + 5.0 * (i - 107);
        } else {
            static constexpr double kTop[] = { 80, 90, 100, 150, 200, 300, 500, 3000 };
            // The eight entries cover steps 113 to 120 exactly; a longer loop needs more entries
            // here.
            r = kTop[i - 113];
        }
        t.rows.push_back({ formatRounded(r, 2) });
    }
    return t;
}

// Writes count + 1 rows, in the order given: the caller must pass db already ascending, as nothing
// is sorted here. For example, -20 dB becomes 0.1.
Table thresholds(const char* file, const char* arrayName, const char* description, const double* db,
    int count, const char* last)
{
    auto t = oneColumn(file, arrayName, description);
    for (int i = 0; i < count; ++i) {
        t.rows.push_back({ formatRounded(std::pow(10.0, db[i] / 20.0), 10) });
    }
    // The top threshold is taken as text, so each meter chooses its exact spelling instead of a
    // computed 0 dB.
    t.rows.push_back({ last });
    return t;
}

Table levelThresholds()
{
    static constexpr double kDb[] = { -63, -60, -56, -53, -50, -46, -43, -40, -36, -33, -30, -28, -26, -24,
        -22, -20, -18, -17, -16, -15, -14, -13, -12, -11, -10, -9, -8, -7, -6, -5, -4, -3 };
    // The 32 dB values and the closing row make 33 thresholds. The last lies just below 1, whereas
    // the gain-reduction table ends at exactly 1.
    return thresholds("chstrip_level_thresholds", "kChStripLevelThresholds",
        "Level-meter thresholds, linear amplitude 10^(dB/20) to 10 decimals, ascending; the last is "
        "0 dB.",
        kDb, int(std::size(kDb)), "0.9999999999");
}

Table gainReductionThresholds()
{
    static constexpr double kDb[] = { -24, -22, -20, -18, -17, -16, -15, -14, -13, -12, -11, -10, -9, -8.5,
        -8, -7.5, -7, -6.5, -6, -5.666, -5.333, -5, -4.666, -4.333, -4, -3.666, -3.333, -3, -2.666, -2.333,
        -2, -1.666, -1.333, -1, -0.666, -0.333 };
    return thresholds("chstrip_gain_reduction_thresholds", "kChStripGainReductionThresholds",
        "Gain-reduction meter thresholds, linear gain 10^(dB/20) to 10 decimals, ascending; the last is "
        "0 dB.",
        kDb, int(std::size(kDb)), "1");
}

// Passes the builders as functions, not finished tables. They have internal linkage, so a new
// builder has to be added to this list to be reachable from outside.
const FamilyRegistration kChStrip("chstrip",
    { frequencyTable, qTable, attackTable, releaseTable, ratioTable, levelThresholds,
        gainReductionThresholds });

} // namespace
} // namespace qb::tablegen
