// Value texts of the compressor attack and release times and of the reverb balance.
// The attack times follow a closed rule. The release times and the balance are known only
// at some rows (those the device and the channel-strip effect state); the rows between them
// are filled here, so the texts agree with the effect's own scales.
#include "memapi/texts/InterpolatedTexts.h"

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "text/Number.h"

namespace qb::mem {
namespace {

struct KnownRow {
    std::int32_t value;
    double number;
};

// Owns the texts of one series and the pointers a TextSeries spans.
struct SeriesStore {
    std::int32_t first = 0;
    std::vector<std::string> texts;
    std::vector<const char*> pointers;

    TextSeries series()
    {
        pointers.clear();
        for (const std::string& t : texts)
            pointers.push_back(t.c_str());
        return { first, pointers };
    }
};

// Rounded half away from zero to 10^-decimals, as the device tables are.
std::string rounded(double x, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return qb::text::formatFixed(std::round(x * scale) / scale, decimals);
}

// FxCompAttack / MorphCompAttack, values 57..283 (ms): 4 x 20^((v - 183) / 100), three
// decimals below 10 ms and two from 10 ms (decided on the rounded value).
SeriesStore buildAttack()
{
    SeriesStore s;
    s.first = 57;
    for (int v = 57; v <= 283; ++v) {
        const double ms = 4.0 * std::pow(20.0, (v - 183) / 100.0);
        const std::string three = rounded(ms, 3);
        s.texts.push_back(std::round(ms * 1000.0) < 10000.0 ? three : rounded(ms, 2));
    }
    return s;
}

// FxCompRelease / MorphCompRelease, values 24..300 (ms): log-linear between the known rows,
// which keeps every value within 1 % of 10 x 10^((v - 28) / 136).
SeriesStore buildRelease()
{
    static constexpr KnownRow kKnown[] = { { 24, 9.3 }, { 28, 10.0 }, { 100, 33.9 }, { 123, 50.0 },
        { 150, 79.0 }, { 164, 100.1 }, { 200, 184.0 }, { 205, 200.3 }, { 250, 428.8 }, { 259, 499.3 },
        { 299, 982.2 }, { 300, 999.0 } };
    SeriesStore s;
    s.first = 24;
    for (std::size_t r = 0; r + 1 < std::size(kKnown); ++r) {
        const KnownRow a = kKnown[r], b = kKnown[r + 1];
        for (std::int32_t v = a.value; v < b.value; ++v) {
            const double f = double(v - a.value) / double(b.value - a.value);
            s.texts.push_back(rounded(a.number * std::exp(std::log(b.number / a.number) * f), 1));
        }
    }
    s.texts.push_back(rounded(kKnown[std::size(kKnown) - 1].number, 1));
    return s;
}

// FxRevBal, values 1..127 (%): from 0 to 100 in steps of 0.5 or 1 only. Between two known
// rows the number of each step size is fixed; the half steps go where the log-linear
// curve between the rows rises slowest.
SeriesStore buildBalance()
{
    static constexpr KnownRow kKnown[] = { { 1, 0.0 }, { 2, 1.0 }, { 3, 1.5 }, { 4, 2.0 }, { 5, 3.0 },
        { 8, 5.5 }, { 14, 10.0 }, { 64, 50.0 }, { 100, 78.5 }, { 126, 99.0 }, { 127, 100.0 } };
    SeriesStore s;
    s.first = 1;
    // Work in half percent so that the steps are the whole numbers 1 and 2.
    int current = 0;
    s.texts.push_back(rounded(0.0, 1));
    for (std::size_t r = 0; r + 1 < std::size(kKnown); ++r) {
        const KnownRow a = kKnown[r], b = kKnown[r + 1];
        const int steps = b.value - a.value;
        const int target = int(std::lround(b.number * 2.0));
        int halves = 2 * steps - (target - current); // steps of 1 (half percent) still to take
        for (int k = 1; k <= steps; ++k) {
            const int left = steps - k + 1;
            int step = 2;
            if (halves >= left) {
                step = 1;
            } else if (halves > 0) {
                const double ideal = (a.number > 0.0)
                    ? 2.0 * a.number * std::pow(b.number / a.number, double(k) / steps)
                    : 2.0 * b.number * k / steps;
                if (std::abs(current + 1 - ideal) < std::abs(current + 2 - ideal))
                    step = 1;
            }
            if (step == 1)
                --halves;
            current += step;
            s.texts.push_back(rounded(current / 2.0, 1));
        }
    }
    return s;
}

} // namespace

TextSeries compAttackTexts()
{
    static SeriesStore store = buildAttack();
    static const TextSeries series = store.series();
    return series;
}
TextSeries compReleaseTexts()
{
    static SeriesStore store = buildRelease();
    static const TextSeries series = store.series();
    return series;
}
TextSeries reverbBalanceTexts()
{
    static SeriesStore store = buildBalance();
    static const TextSeries series = store.series();
    return series;
}

} // namespace qb::mem
