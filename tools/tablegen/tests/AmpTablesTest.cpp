// The amp tables as compiled in: every row the models' descriptions state, and the shape
// rules of the curves between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>
#include <vector>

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

namespace qb::test {
namespace {

using Rows = std::vector<std::pair<int, int>>;

// Taking the array by reference fixes its length at compile time: a curve that does not have
// exactly 257 entries (index 0 to 256) fails to build. The indices in rows are not checked, so
// they must stay in that range. EXPECT rather than ASSERT lets one run report each wrong row.
void expectCurveRows(const std::int16_t (&curve)[257], const Rows& rows, const char* what)
{
    for (const auto& [index, value] : rows) {
        EXPECT_EQ(curve[index], value) << what << " row " << index;
    }
}

TEST(AmpTablesTest, ValveCurvesHoldTheirKnownRows)
{
    expectCurveRows(data::kAmpCurveT1,
        { { 0, -32768 }, { 32, -32235 }, { 64, -26999 }, { 96, -19405 }, { 128, -10331 }, { 160, -1922 },
            { 192, -154 }, { 224, -24 }, { 256, 0 } },
        "T1");
    // is_sorted accepts equal neighbours, so flat stretches pass and only a falling step fails.
    EXPECT_TRUE(std::is_sorted(std::begin(data::kAmpCurveT1), std::end(data::kAmpCurveT1)))
        << "T1 never falls";

    // T2 first dips from -32724 at row 0 to -32768 at row 5 and is higher again at row 32, so it
    // cannot be tested as sorted the way T1 is; the place of its minimum is tested instead.
    expectCurveRows(data::kAmpCurveT2,
        { { 0, -32724 }, { 5, -32768 }, { 32, -28135 }, { 64, -20105 }, { 96, -11704 }, { 128, -3427 },
            { 160, -1909 }, { 192, -1130 }, { 224, -510 }, { 256, 0 } },
        "T2");
    // min_element gives the first of equal minima, so this also says that no row before 5 reaches
    // -32768.
    EXPECT_EQ(std::min_element(std::begin(data::kAmpCurveT2), std::end(data::kAmpCurveT2))
            - std::begin(data::kAmpCurveT2),
        5)
        << "T2 has its minimum at 5";

    // The low end is flat at -32768 from row 16 to 20, just below the -32766 of row 0. At the top
    // the curve touches 0 at row 252 and ends at -8.
    expectCurveRows(data::kAmpCurveT3,
        { { 0, -32766 }, { 16, -32768 }, { 17, -32768 }, { 18, -32768 }, { 19, -32768 }, { 20, -32768 },
            { 64, -30022 }, { 96, -24014 }, { 128, -15920 }, { 160, -7485 }, { 192, -2145 }, { 224, -504 },
            { 252, 0 }, { 256, -8 } },
        "T3");
    EXPECT_EQ(*std::max_element(std::begin(data::kAmpCurveT3), std::end(data::kAmpCurveT3)), 0);
    // max_element gives the first of equal maxima, so row 252 is the first to reach 0.
    EXPECT_EQ(std::max_element(std::begin(data::kAmpCurveT3), std::end(data::kAmpCurveT3))
            - std::begin(data::kAmpCurveT3),
        252)
        << "T3 has its maximum at 252";
}

TEST(AmpTablesTest, CrunchAndDriveCurvesHoldTheirKnownRows)
{
    // C1 overshoots: it reaches 0 at rows 157 and 158, is back at -2 by row 160 and stays at -5
    // from row 176 to the end. The loop adds those 81 equal rows.
    Rows c1 = { { 0, -32749 }, { 5, -32768 }, { 32, -30609 }, { 64, -24297 }, { 96, -16206 }, { 128, -6021 },
        { 157, 0 }, { 158, 0 }, { 160, -2 } };
    for (int i = 176; i <= 256; ++i) {
        c1.push_back({ i, -5 });
    }
    expectCurveRows(data::kAmpCurveC1, c1, "C1");
    const auto c1Min = std::min_element(std::begin(data::kAmpCurveC1), std::end(data::kAmpCurveC1));
    EXPECT_EQ(c1Min - std::begin(data::kAmpCurveC1), 5) << "C1 has its minimum at 5";
    EXPECT_EQ(*std::max_element(std::begin(data::kAmpCurveC1), std::end(data::kAmpCurveC1)), 0);

    // The flat ends, rows 0 to 4 and 222 to 256, are added by the loops below. Their place in the
    // list does not matter, since each pair carries its own index.
    Rows c3 = { { 16, -32768 }, { 32, -32767 }, { 64, -32473 }, { 96, -30798 }, { 128, -26459 },
        { 160, -18527 }, { 192, -7159 } };
    for (int i = 0; i <= 4; ++i) {
        c3.push_back({ i, -32768 });
    }
    for (int i = 222; i <= 256; ++i) {
        c3.push_back({ i, 0 });
    }
    expectCurveRows(data::kAmpCurveC3, c3, "C3");
    EXPECT_TRUE(std::is_sorted(std::begin(data::kAmpCurveC3), std::end(data::kAmpCurveC3)))
        << "C3 never falls";

    // D2 reaches 0 at row 227 and then sinks to -15 and -17, so unlike C3 it gets no is_sorted
    // test.
    Rows d2 = { { 16, -32768 }, { 32, -32758 }, { 64, -32353 }, { 96, -30564 }, { 128, -26337 },
        { 160, -18954 }, { 192, -8508 }, { 224, -89 }, { 227, 0 }, { 240, -15 }, { 256, -17 } };
    for (int i = 0; i <= 4; ++i) {
        d2.push_back({ i, -32768 });
    }
    expectCurveRows(data::kAmpCurveD2, d2, "D2");
    // Compares the value alone; that row 227 holds it follows from the { 227, 0 } entry above.
    EXPECT_EQ(*std::max_element(std::begin(data::kAmpCurveD2), std::end(data::kAmpCurveD2)), 0)
        << "D2 has its maximum at 227";
}

TEST(AmpTablesTest, CleanGainCurveFallsThroughItsKnownRows)
{
    // ASSERT, because the lines below read up to index 1024 and must not run on a shorter table.
    ASSERT_EQ(std::size(data::kAmpCleanGainCurve), 1025u);
    EXPECT_EQ(data::kAmpCleanGainCurve[0], 32767);
    EXPECT_EQ(data::kAmpCleanGainCurve[512], 649);
    EXPECT_EQ(data::kAmpCleanGainCurve[1024], 328);
    // Read from the back the gains must never fall, which means that from the front they never
    // rise; equal neighbours are allowed.
    EXPECT_TRUE(std::is_sorted(std::rbegin(data::kAmpCleanGainCurve), std::rend(data::kAmpCleanGainCurve)))
        << "a decreasing gain";
}

TEST(AmpTablesTest, TreblePresenceTablesHoldTheirKnownEntries)
{
    // Row = plane * 11 + TREBLE step; the five cells are the PRESENCE columns.
    using Row = std::array<float, 5>;
    const auto& a = data::kAmpTreblePresenceA;
    const auto& b = data::kAmpTreblePresenceB;
    // 5 planes of 11 TREBLE steps make 55 rows. Row 16 is thus plane 1, step 5, and row 43 is
    // plane 3, step 10.
    ASSERT_EQ(std::size(a), 55u);
    ASSERT_EQ(std::size(b), 55u);
    // The f suffix matters: the cells are floats compared without tolerance, and a double 2.255
    // would not equal the float nearest to it.
    EXPECT_EQ(a[0][0], 2.255f);
    EXPECT_EQ(a[0][4], 2.26f);
    EXPECT_EQ(a[5], (Row { 2.462f, 2.477f, 2.428f, 2.373f, 2.258f }));
    EXPECT_EQ(a[10][0], 2.34f);
    EXPECT_EQ(a[10][4], 2.182f);
    EXPECT_EQ(a[11][0], -0.85f);
    EXPECT_EQ(a[11][4], -1.65f);
    EXPECT_EQ(a[16], (Row { -5.9f, -8.8f, -7.7f, -6.5f, -4.45f }));
    EXPECT_EQ(a[21][0], -13.7f);
    EXPECT_EQ(a[21][4], -7.5f);
    EXPECT_EQ(a[33][0], -1.15f);
    EXPECT_EQ(a[33][4], 2.13f);
    EXPECT_EQ(a[38][0], -4.2f);
    EXPECT_EQ(a[38][4], 2.55f);
    EXPECT_EQ(a[43], (Row { 13.9f, 14.7f, 14.2f, 12.6f, 10.25f }));
    // Rows 44, 49 and 54 are steps 0, 5 and 10 of plane 4, where PRESENCE has no effect: the five
    // columns hold the same value.
    for (std::size_t c = 0; c < 5; ++c) {
        EXPECT_EQ(a[44][c], -1.16f) << c;
        EXPECT_EQ(a[49][c], -2.13f) << c;
        EXPECT_EQ(a[54][c], -2.97f) << c;
    }
    EXPECT_EQ(b[21], (Row { -11.9f, -11.8f, -10.9f, -9.8f, -7.4f }));
    // Guards against both tables being made from the same data; row 21 begins with -13.7 in A and
    // -11.9 in B.
    EXPECT_NE(b[21], a[21]);
}

TEST(AmpTablesTest, CabinetRecordsTheModelsUse)
{
    ASSERT_EQ(std::size(data::kAmpCabinets), 21u);
    using Record = std::array<float, 32>;
    // Record 0 is neutral: no low-pass, flat sections, both reflections at 22.04 ms.
    const Record& neutral = data::kAmpCabinets[0];
    EXPECT_LE(neutral[0], 0.0f);
    EXPECT_EQ(neutral[27], 22.04f);
    EXPECT_EQ(neutral[28], 22.04f);
    // These records are known in full, 32 cells each. The initialiser order is the cell order, so
    // a value left out would shift the ones after it.
    const std::pair<int, Record> known[] = {
        { 1,
            { 4331.6f, 0.8f, 1.0f, 104.816f, 2.0f, 0, 1, 2, 1, 482.544f, 0, 1.0f, 1.0f, 1597.04f, 0, 1.122f,
                1, 1, 0, 1, 5632.48f, 0, 2.0f, 0.447f, 1000, 0, 0.708f, 12.7f, 22.6f, 150.367f, 1.0f,
                0.8f } },
        { 7,
            { 5010, 1.6f, 1.189f, 72.0432f, 5.5f, 0, 1, 2, 0, 4203.78f, 0, 1.0f, 1.0f, 300.18f, 0, 1.0f, 1, 5,
                0, 0, 1199.04f, -6.0f, 1.5f, 1.0f, 1000, 0, 1.0f, 14.4f, 18.7f, 150.113f, 1.0f, -0.7f } },
        { 11,
            { 5009.75f, 0.47f, 1.0f, 107.946f, 2.6f, 1, 1, 2, 1, 1302.21f, 0, 0.4f, 0.282f, 999.75f, 0.501f,
                1.122f, 1, 1, 0, 1, 5308.48f, 0, 2.5f, 0.676f, 1000, 0, 0.603f, 13.9f, 24.8f, 150.053f, 1.0f,
                0.7f } },
        { 15,
            { 4207.98f, 1.2f, 1.1f, 75.09f, 2.5f, 0, 2, 4, 0, 120.09f, 1, 1, 1, 1802.97f, 2, 1, 1, 5, 0, 0,
                950.523f, -5, 1.3f, 1, 1000, 0, 1, 14.6f, 22.6f, 149.962f, 1.0f, 0.7f } },
    };
    // Compared cell by cell rather than as whole arrays, so that a failure names the record and
    // the cell.
    for (const auto& [index, record] : known) {
        for (int c = 0; c < 32; ++c) {
            EXPECT_EQ(data::kAmpCabinets[index][std::size_t(c)], record[std::size_t(c)])
                << "record " << index << " cell " << c;
        }
    }
    // The longest reflection of all records is record 11's 24.8 ms.
    float longest = 0.0f;
    // Cells 27 and 28 are the two reflection times. A negative cell 27 counts as 0, and longest
    // starts at 0, so negative times cannot affect the result. Record 11 has 13.9 and 24.8, and no
    // other record may exceed the latter.
    for (const Record& r : data::kAmpCabinets) {
        longest = std::max({ longest, std::max(0.0f, r[27]), r[28] });
        EXPECT_GT(r[4], 0.0f) << "a resonance Q";
    }
    EXPECT_EQ(longest, 24.8f);
}

TEST(AmpTablesTest, DecimatorSetFiftyFive)
{
    ASSERT_EQ(std::size(data::kAmpFirBank), 70u);
    const double set55[32] = { 0.0220821833, 0.104267267, 0.24748774, 0.364904566, 0.332566548, 0.129565097,
        -0.0974219251, -0.164486592, -0.0498157341, 0.0849432014, 0.0891793319, -0.0095680079, -0.0706502466,
        -0.0310389446, 0.0349958603, 0.0395883477, -0.00555796636, -0.0298529691, -0.00962083432,
        0.0153516164, 0.0123532694, -0.00444316079, -0.00847630965, 0.0000608753425, 0.00465271473,
        0.000979231637, -0.00223617565, -0.000791917622, 0.00102671523, 0.000372172097, -0.000565170488,
        0.000149215814 };
    for (int j = 0; j < 32; ++j) {
        // No tolerance here: the table must keep each coefficient to the full precision of these
        // double literals, so rounding it to float would fail.
        EXPECT_EQ(data::kAmpFirBank[55][std::size_t(j)], set55[j]) << "tap " << j;
    }
}

} // namespace
} // namespace qb::test
