// Amp tables: the valve transfer curves, the CLEAN distortion's gain curve, the DRIVE
// treble/presence tables, the 21 cabinet records and the decimator's coefficient bank. The
// curves are known at some rows and are filled by monotone cubic interpolation between them
// (no overshoot, so a known extreme stays the extreme); the cabinets and coefficient sets
// that no model names are derived from the known ones.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <iterator>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "TableRegistry.h"

namespace qb::tablegen {
namespace {

// Monotone piecewise-cubic interpolation (Fritsch-Carlson) through the known rows, rounded
// to integers. Where the slope changes sign a knot gets a flat tangent, so curves keep
// their extremes at the knots.
std::vector<long> monotoneCurve(const std::map<int, double>& known, int size)
{
    std::vector<double> x, y;
    for (const auto& [k, v] : known) {
        x.push_back(k);
        y.push_back(v);
    }
    const std::size_t n = x.size();
    std::vector<double> slope(n - 1), tangent(n);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        slope[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]);
    }
    tangent[0] = slope[0];
    tangent[n - 1] = slope[n - 2];
    for (std::size_t i = 1; i + 1 < n; ++i) {
        tangent[i] = slope[i - 1] * slope[i] <= 0.0 ? 0.0 : (slope[i - 1] + slope[i]) / 2.0;
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (slope[i] == 0.0) {
            tangent[i] = tangent[i + 1] = 0.0;
            continue;
        }
        const double a = tangent[i] / slope[i];
        const double b = tangent[i + 1] / slope[i];
        const double r = a * a + b * b;
        if (r > 9.0) {
            const double s = 3.0 / std::sqrt(r);
            tangent[i] = s * a * slope[i];
            tangent[i + 1] = s * b * slope[i];
        }
    }
    std::vector<long> out(static_cast<std::size_t>(size));
    std::size_t seg = 0;
    for (int i = 0; i < size; ++i) {
        while (seg + 2 < n && i > x[seg + 1]) {
            ++seg;
        }
        const double h = x[seg + 1] - x[seg];
        const double t = (i - x[seg]) / h;
        const double t2 = t * t, t3 = t2 * t;
        const double v = (2 * t3 - 3 * t2 + 1) * y[seg] + (t3 - 2 * t2 + t) * h * tangent[seg]
            + (-2 * t3 + 3 * t2) * y[seg + 1] + (t3 - t2) * h * tangent[seg + 1];
        out[std::size_t(i)] = std::lround(v);
    }
    return out;
}

Table emptyTable(
    const char* file, const char* arrayName, ElementType type, int columns, const char* description)
{
    Table t;
    t.file = file;
    t.arrayName = arrayName;
    t.type = type;
    t.columns = columns;
    t.description = description;
    return t;
}

Table curveTable(
    const char* file, const char* arrayName, const char* description, const std::map<int, double>& known)
{
    Table t = emptyTable(file, arrayName, ElementType::kInt16, 1, description);
    for (const long v : monotoneCurve(known, 257)) {
        t.rows.push_back({ std::to_string(v) });
    }
    return t;
}

Table curveT1()
{
    return curveTable("amp_curve_t1", "kAmpCurveT1",
        "Valve transfer curve T1 (LEAD first valve and shaper B; DRIVE D1): 257 int16 over the input "
        "-1..+1,\ncentre 128. Known rows 0 32 64 96 128 160 192 224 256, monotone cubic between them.",
        { { 0, -32768 }, { 32, -32235 }, { 64, -26999 }, { 96, -19405 }, { 128, -10331 }, { 160, -1922 },
            { 192, -154 }, { 224, -24 }, { 256, 0 } });
}

Table curveT2()
{
    return curveTable("amp_curve_t2", "kAmpCurveT2",
        "Valve transfer curve T2 (LEAD shaper A): 257 int16, centre 128. Known rows 0 5 (the minimum) 32 "
        "64 96\n128 160 192 224 256, monotone cubic between them.",
        { { 0, -32724 }, { 5, -32768 }, { 32, -28135 }, { 64, -20105 }, { 96, -11704 }, { 128, -3427 },
            { 160, -1909 }, { 192, -1130 }, { 224, -510 }, { 256, 0 } });
}

Table curveT3()
{
    return curveTable("amp_curve_t3", "kAmpCurveT3",
        "Valve transfer curve T3 (LEAD output valves): 257 int16, centre 128. Known rows 0 16..20 (the "
        "minimum)\n64 96 128 160 192 224 252 (the maximum) 256, monotone cubic between them.",
        { { 0, -32766 }, { 16, -32768 }, { 20, -32768 }, { 64, -30022 }, { 96, -24014 }, { 128, -15920 },
            { 160, -7485 }, { 192, -2145 }, { 224, -504 }, { 252, 0 }, { 256, -8 } });
}

Table curveC1()
{
    return curveTable("amp_curve_c1", "kAmpCurveC1",
        "Valve transfer curve C1 (CRUNCH first valve): 257 int16, centre 128. Known rows 0 5 (the minimum) "
        "32 64\n96 128 157 158 (the maximum) 160, and -5 from 176 to 256; monotone cubic between them.",
        { { 0, -32749 }, { 5, -32768 }, { 32, -30609 }, { 64, -24297 }, { 96, -16206 }, { 128, -6021 },
            { 157, 0 }, { 158, 0 }, { 160, -2 }, { 176, -5 }, { 256, -5 } });
}

Table curveC3()
{
    return curveTable("amp_curve_c3", "kAmpCurveC3",
        "Valve transfer curve C3 (CRUNCH output valves): 257 int16, centre 128. Known rows -32768 at 0..4 "
        "and 16,\n32 64 96 128 160 192, and 0 from 222 to 256; monotone cubic between them.",
        { { 0, -32768 }, { 4, -32768 }, { 16, -32768 }, { 32, -32767 }, { 64, -32473 }, { 96, -30798 },
            { 128, -26459 }, { 160, -18527 }, { 192, -7159 }, { 222, 0 }, { 256, 0 } });
}

Table curveD2()
{
    return curveTable("amp_curve_d2", "kAmpCurveD2",
        "Valve transfer curve D2 (DRIVE output valves): 257 int16, centre 128. Known rows -32768 at 0..4 "
        "and 16,\n32 64 96 128 160 192 224 227 (the maximum) 240 256; monotone cubic between them.",
        { { 0, -32768 }, { 4, -32768 }, { 16, -32768 }, { 32, -32758 }, { 64, -32353 }, { 96, -30564 },
            { 128, -26337 }, { 160, -18954 }, { 192, -8508 }, { 224, -89 }, { 227, 0 }, { 240, -15 },
            { 256, -17 } });
}

// The CLEAN distortion's gain curve over |u| = i/1024: 32767 / (1 + 99 i/1024), the gain
// 1 / (1 + 99 |u|) that meets the three known rows (32767, 649 at 512, 328 at 1024).
Table cleanGainCurve()
{
    Table t = emptyTable("amp_clean_gain_curve", "kAmpCleanGainCurve", ElementType::kInt16, 1,
        "CLEAN distortion gain curve: 1025 int16, centre 512. Known rows 0 (32767) 512 (649) 1024 (328); "
        "between\nthem round(32767 / (1 + 99 i / 1024)), the decreasing gain 1 / (1 + 99 x) through them.");
    for (int i = 0; i <= 1024; ++i) {
        t.rows.push_back({ std::to_string(std::lround(32767.0 / (1.0 + 99.0 * i / 1024.0))) });
    }
    return t;
}

// The DRIVE treble/presence tables: 5 planes x 11 TREBLE rows x 5 PRESENCE columns. Known
// rows 0, 5 and 10 of some planes (a row known only at its ends runs linearly between
// them); the rows between known rows run linearly too.
using PlaneRow = std::array<double, 5>;

PlaneRow ends(double first, double last)
{
    PlaneRow r {};
    for (int c = 0; c < 5; ++c) {
        r[std::size_t(c)] = first + (last - first) * c / 4.0;
    }
    return r;
}

PlaneRow flat(double v)
{
    return ends(v, v);
}

using Plane = std::array<PlaneRow, 11>;

Plane planeThrough(const PlaneRow& row0, const PlaneRow& row5, const PlaneRow& row10)
{
    Plane p {};
    for (int r = 0; r <= 10; ++r) {
        const PlaneRow& a = r <= 5 ? row0 : row5;
        const PlaneRow& b = r <= 5 ? row5 : row10;
        const double f = (r <= 5 ? r : r - 5) / 5.0;
        for (std::size_t c = 0; c < 5; ++c) {
            p[std::size_t(r)][c] = a[c] + (b[c] - a[c]) * f;
        }
    }
    return p;
}

std::array<Plane, 5> treblePresenceA()
{
    return {
        planeThrough(ends(2.255, 2.26), { 2.462, 2.477, 2.428, 2.373, 2.258 }, ends(2.34, 2.182)),
        planeThrough(ends(-0.85, -1.65), { -5.9, -8.8, -7.7, -6.5, -4.45 }, ends(-13.7, -7.5)),
        planeThrough(flat(3.3), flat(3.35), flat(3.4)),
        planeThrough(ends(-1.15, 2.13), ends(-4.2, 2.55), { 13.9, 14.7, 14.2, 12.6, 10.25 }),
        planeThrough(flat(-1.16), flat(-2.13), flat(-2.97)),
    };
}

Table treblePresenceTable(
    const char* file, const char* arrayName, const char* description, const std::array<Plane, 5>& planes)
{
    Table t = emptyTable(file, arrayName, ElementType::kFloat, 5, description);
    for (const Plane& plane : planes) {
        for (const PlaneRow& row : plane) {
            std::vector<std::string> cells;
            for (const double v : row) {
                cells.push_back(formatRounded(v, 4));
            }
            t.rows.push_back(cells);
        }
    }
    return t;
}

Table treblePresenceTableA()
{
    return treblePresenceTable("amp_treble_presence_a", "kAmpTreblePresenceA",
        "DRIVE treble/presence table A: planes 0..4 (log10 corner 1, shelf 1 dB, log10 corner 2, shelf 2 "
        "dB,\noutput dB) of 11 TREBLE rows each (row = plane * 11 + treble step), 5 PRESENCE columns. "
        "Known: rows 0 5\n10 of planes 0 1 3 4, some only at their ends; linear between. Plane 2 is "
        "invented: 3.3 to 3.4.",
        treblePresenceA());
}

// Table B is table A with plane 1 moved toward its known last row in proportion to the row.
Table treblePresenceTableB()
{
    std::array<Plane, 5> planes = treblePresenceA();
    const PlaneRow lastB = { -11.9, -11.8, -10.9, -9.8, -7.4 };
    const PlaneRow lastA = planes[1][10];
    for (int r = 0; r <= 10; ++r) {
        for (std::size_t c = 0; c < 5; ++c) {
            planes[1][std::size_t(r)][c] += (lastB[c] - lastA[c]) * r / 10.0;
        }
    }
    return treblePresenceTable("amp_treble_presence_b", "kAmpTreblePresenceB",
        "DRIVE treble/presence table B (the Modern2 voicing), laid out as table A. Known: plane 1 row 10; "
        "the\nrest is table A with plane 1 moved toward that row in proportion to the TREBLE row.",
        planes);
}

// A cabinet record as 32 cells: low-pass frequency, Q, factor; resonance frequency, Q;
// two sections {mode, kind, second kind, combine, f, G, Q, k, f2, G2, k2}; the two
// reflection delays (ms); reflection low-pass; direct factor; reflection gain factor.
struct Cabinet {
    double lowPass, lowPassQ, lowPassFactor, resonance, resonanceQ;
    double first[11], second[11];
    double delay1, delay2, reflectionLowPass, direct, reflectionGain;
};

// The records the models use, by record number.
const std::map<int, Cabinet>& knownCabinets()
{
    static const std::map<int, Cabinet> kKnown = {
        { 0,
            { -1, 1, 1, 0, 1, { 1, 0, 0, 0, 1000, 0, 1, 1, 1000, 0, 1 },
                { 1, 0, 0, 0, 1000, 0, 1, 1, 1000, 0, 1 }, 22.04, 22.04, 150, 1, 0 } },
        { 1,
            { 4331.6, 0.8, 1.0, 104.816, 2.0, { 0, 1, 2, 1, 482.544, 0, 1.0, 1.0, 1597.04, 0, 1.122 },
                { 1, 1, 0, 1, 5632.48, 0, 2.0, 0.447, 1000, 0, 0.708 }, 12.7, 22.6, 150.367, 1.0, 0.8 } },
        { 7,
            { 5010, 1.6, 1.189, 72.0432, 5.5, { 0, 1, 2, 0, 4203.78, 0, 1.0, 1.0, 300.18, 0, 1.0 },
                { 1, 5, 0, 0, 1199.04, -6.0, 1.5, 1.0, 1000, 0, 1.0 }, 14.4, 18.7, 150.113, 1.0, -0.7 } },
        { 11,
            { 5009.75, 0.47, 1.0, 107.946, 2.6, { 1, 1, 2, 1, 1302.21, 0, 0.4, 0.282, 999.75, 0.501, 1.122 },
                { 1, 1, 0, 1, 5308.48, 0, 2.5, 0.676, 1000, 0, 0.603 }, 13.9, 24.8, 150.053, 1.0, 0.7 } },
        { 15,
            { 4207.98, 1.2, 1.1, 75.09, 2.5, { 0, 2, 4, 0, 120.09, 1, 1, 1, 1802.97, 2, 1 },
                { 1, 5, 0, 0, 950.523, -5, 1.3, 1, 1000, 0, 1 }, 14.6, 22.6, 149.962, 1.0, 0.7 } },
    };
    return kKnown;
}

// Record r = variant + 2 cabinet - 1. A cabinet without a known first variant takes the
// nearest known cabinet's, its corners moved a semitone per cabinet number; a second
// variant is its first with the low-pass at 0.8, the resonance Q at 0.8 and the
// reflections at 0.9 (within the longest known delay).
Cabinet cabinetRecord(int record)
{
    const auto& known = knownCabinets();
    if (const auto hit = known.find(record); hit != known.end()) {
        return hit->second;
    }
    const int cabinet = (record + 1) / 2;
    const int variant = record + 1 - 2 * cabinet;
    int nearest = 1;
    for (const int c : { 1, 4, 6, 8 }) {
        if (std::abs(c - cabinet) < std::abs(nearest - cabinet)) {
            nearest = c;
        }
    }
    Cabinet r = known.at(2 * nearest - 1);
    const double move = std::pow(2.0, (cabinet - nearest) / 12.0);
    r.lowPass *= move;
    r.resonance *= move;
    if (variant == 1) {
        r.lowPass *= 0.8;
        r.resonanceQ *= 0.8;
        r.delay1 *= 0.9;
        r.delay2 *= 0.9;
    }
    return r;
}

Table cabinetTable()
{
    Table t = emptyTable("amp_cabinets", "kAmpCabinets", ElementType::kFloat, 32,
        "The 21 cabinet records, record = variant + 2 cabinet - 1 (record 0 neutral). Cells: low-pass Hz Q "
        "factor,\nresonance Hz Q, two sections {mode kind kind2 combine f G Q k f2 G2 k2}, delays 1 and 2 "
        "(ms),\nreflection low-pass Hz, direct factor, reflection gain. Known: records 0 1 7 11 15; the "
        "others\nfollow the nearest known cabinet.");
    for (int record = 0; record < 21; ++record) {
        const Cabinet c = cabinetRecord(record);
        std::vector<std::string> row;
        const auto add = [&row](double v) { row.push_back(formatRounded(v, 6)); };
        for (const double v : { c.lowPass, c.lowPassQ, c.lowPassFactor, c.resonance, c.resonanceQ }) {
            add(v);
        }
        for (const double v : c.first) {
            add(v);
        }
        for (const double v : c.second) {
            add(v);
        }
        for (const double v : { c.delay1, c.delay2, c.reflectionLowPass, c.direct, c.reflectionGain }) {
            add(v);
        }
        t.rows.push_back(row);
    }
    return t;
}

using Complex = std::complex<double>;

void fft(std::vector<Complex>& a, bool inverse)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2 * std::numbers::pi / double(len) * (inverse ? 1 : -1);
        const Complex wlen(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            Complex w(1);
            for (std::size_t j = 0; j < len / 2; ++j) {
                const Complex u = a[i + j], v = a[i + j + len / 2] * w;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
                w *= wlen;
            }
        }
    }
    if (inverse) {
        for (Complex& x : a) {
            x /= double(n);
        }
    }
}

double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

std::vector<double> normalised(std::vector<double> h)
{
    double sum = 0.0;
    for (const double v : h) {
        sum += v;
    }
    for (double& v : h) {
        v /= sum;
    }
    return h;
}

// Linear-phase low-pass of band b (cutoff 0.05 + 0.03 b of the doubled rate) and variant v
// (Kaiser beta 3 + 1.5 v).
std::vector<double> linearPhaseSet(int band, int variant)
{
    const double fc = 0.05 + 0.03 * band;
    const double beta = 3.0 + 1.5 * variant;
    std::vector<double> h(32);
    for (int n = 0; n < 32; ++n) {
        const double m = n - 15.5;
        const double sinc = std::sin(2 * std::numbers::pi * fc * m) / (std::numbers::pi * m);
        const double r = m / 15.5;
        h[std::size_t(n)] = sinc * besselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / besselI0(beta);
    }
    return normalised(h);
}

// The minimum-phase filter of the same magnitude, by folding the real cepstrum.
std::vector<double> minimumPhase(const std::vector<double>& h)
{
    constexpr std::size_t kN = 4096;
    std::vector<Complex> a(kN);
    std::copy(h.begin(), h.end(), a.begin());
    fft(a, false);
    for (Complex& x : a) {
        x = std::log(std::max(std::abs(x), 1e-9));
    }
    fft(a, true);
    for (std::size_t i = 1; i < kN; ++i) {
        a[i] = i < kN / 2 ? 2.0 * a[i].real() : (i == kN / 2 ? a[i].real() : 0.0);
    }
    a[0] = a[0].real();
    fft(a, false);
    for (Complex& x : a) {
        x = std::exp(x);
    }
    fft(a, true);
    std::vector<double> out(h.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = a[i].real();
    }
    return normalised(out);
}

// The taps in steps of 1e-9, the rounding rest moved onto the middle pair (linear phase,
// which keeps the set symmetric) or the largest tap, so that the written set sums to 1.
// Coarse steps also keep the file independent of the last bits of the maths library.
std::vector<std::string> nineDecimalsSummingToOne(const std::vector<double>& h, bool symmetric)
{
    constexpr long long kOne = 1000000000;
    std::vector<long long> q(h.size());
    long long sum = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        q[i] = std::llround(h[i] * double(kOne));
        sum += q[i];
    }
    const long long rest = kOne - sum;
    if (symmetric) {
        q[h.size() / 2 - 1] += rest / 2;
        q[h.size() / 2] += rest / 2;
    } else {
        q[std::size_t(std::max_element(q.begin(), q.end()) - q.begin())] += rest;
    }
    std::vector<std::string> row;
    for (const long long v : q) {
        row.push_back(formatRounded(double(v) / double(kOne), 9));
    }
    return row;
}

Table firBankTable()
{
    // Set 55 (minimum phase, band 5, variant 2) as the LEAD and DRIVE decimators use it.
    static const char* const kSet55[32] = { "0.0220821833", "0.104267267", "0.24748774", "0.364904566",
        "0.332566548", "0.129565097", "-0.0974219251", "-0.164486592", "-0.0498157341", "0.0849432014",
        "0.0891793319", "-0.0095680079", "-0.0706502466", "-0.0310389446", "0.0349958603", "0.0395883477",
        "-0.00555796636", "-0.0298529691", "-0.00962083432", "0.0153516164", "0.0123532694", "-0.00444316079",
        "-0.00847630965", "0.0000608753425", "0.00465271473", "0.000979231637", "-0.00223617565",
        "-0.000791917622", "0.00102671523", "0.000372172097", "-0.000565170488", "0.000149215814" };
    Table t = emptyTable("amp_fir_bank", "kAmpFirBank", ElementType::kDouble, 32,
        "Decimator coefficient bank: 70 sets of 32 taps, set = type + 10 band + 2 variant, each summing to "
        "1;\neven sets linear phase, odd sets minimum phase. Known: set 55. The others: Kaiser-windowed "
        "sinc\nlow-passes (cutoff 0.05 + 0.03 band of the doubled rate, beta 3 + 1.5 variant), odd sets "
        "their\nminimum-phase forms, in steps of 1e-9.");
    for (int set = 0; set < 70; ++set) {
        std::vector<std::string> row;
        if (set == 55) {
            row.assign(std::begin(kSet55), std::end(kSet55));
        } else {
            const int band = set / 10;
            const int variant = (set % 10) / 2;
            const bool linear = set % 2 == 0;
            const std::vector<double> h
                = linear ? linearPhaseSet(band, variant) : minimumPhase(linearPhaseSet(band, variant));
            row = nineDecimalsSummingToOne(h, linear);
        }
        t.rows.push_back(row);
    }
    return t;
}

const FamilyRegistration kAmp("amp",
    { curveT1, curveT2, curveT3, curveC1, curveC3, curveD2, cleanGainCurve, treblePresenceTableA,
        treblePresenceTableB, cabinetTable, firBankTable });

} // namespace
} // namespace qb::tablegen
