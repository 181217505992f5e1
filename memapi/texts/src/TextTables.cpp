/*
 * Maps a parameter address to a kind of value text and holds the texts of each kind by value. The
 * address lists are flattened once into an array indexed by address, and the tables are built
 * together, on the first request, into an array indexed by id. Texts come from formulas, literal
 * lists or copies of the interpolated series. Kinds without fixed texts get an empty table, so a
 * lookup in it gives null and the caller has to produce the text another way.
 */
#include "TextTables.h"

#include <array>
#include <cmath>
#include <initializer_list>

#include "memapi/texts/InterpolatedTexts.h"
#include "text/Number.h"

namespace qb::mem {
namespace {

using T = TextTableId;

// An initializer_list only points at its array. The arrays live as long as kAddressSets because
// that is a namespace-scope object.
struct AddressSet {
    TextTableId table;
    std::initializer_list<std::uint16_t> addresses;
};

// Which kinds share which table, by parameter address.
const AddressSet kAddressSets[] = {
    { T::OffOn, { 0, 1, 3, 7, 8, 9, 13, 14, 17, 20, 24, 25, 27, 28, 40, 49, 62, 86, 87 } },
    { T::Phase, { 2 } },
    { T::HpfFreq, { 4 } },
    { T::InsertPatch, { 5, 6 } },
    { T::Level, { 10, 11, 15, 18, 21, 63 } },
    { T::Position, { 12, 16, 19, 22 } },
    { T::SampleRate, { 23 } },
    { T::InputLevel, { 26 } },
    { T::Drive, { 29 } },
    { T::Attack, { 30, 66 } },
    { T::Release, { 31, 67 } },
    { T::Ratio, { 32, 68 } },
    { T::Knee, { 33, 69 } },
    { T::Threshold, { 34, 70 } },
    { T::Makeup, { 35, 71 } },
    { T::Frequency, { 36, 41, 43, 46, 72, 75, 77, 80 } },
    { T::Gain, { 37, 42, 44, 47, 48, 73, 76, 78, 81, 82 } },
    { T::Quality, { 38, 45, 74, 79 } },
    { T::ReverbType, { 50 } },
    { T::ReverbTime, { 51 } },
    { T::InitialDelay, { 53 } },
    { T::ReverbFilter, { 54, 55 } },
    { T::ReverbRatio, { 57, 58 } },
    { T::ReverbBalance, { 60 } },
    { T::ReverbLowFreq, { 61 } },
    { T::DawMeter, { 83 } },
    { T::MixBus, { 84, 85 } },
    { T::GuitarType, { 88 } },
    { T::Tenths,
        { 89, 90, 92, 93, 94, 95, 103, 104, 108, 110, 111, 112, 113, 126, 128, 129, 130, 131, 132, 144, 146,
            147, 148, 149, 150 } },
    { T::Distortion, { 91 } },
    { T::AmpOutput, { 97, 115, 133, 151 } },
    { T::Speaker, { 99, 117, 135, 153 } },
    { T::MicPosition, { 101, 119, 137, 155 } },
    { T::Chorus, { 102 } },
    { T::CrunchType, { 107 } },
    { T::LeadSensitivity, { 125 } },
    { T::DriveType, { 143 } },
    { T::GuitarInsert, { 161, 162 } },
};

// One more than 162, the highest address in the sets. buildAddressMap indexes with the listed
// addresses unchecked, so a new one must stay below this count.
constexpr std::size_t kAddressCount = 163;

std::array<TextTableId, kAddressCount> buildAddressMap()
{
    std::array<TextTableId, kAddressCount> map {};
    // Addresses in no set, such as 39 and 52, stay None and print as integers.
    map.fill(T::None);
    for (const AddressSet& set : kAddressSets)
        for (std::uint16_t a : set.addresses)
            map[a] = set.table;
    return map;
}

TextTable fromList(std::int32_t first, std::initializer_list<const char*> texts)
{
    TextTable t { first, {} };
    for (const char* s : texts)
        t.texts.emplace_back(s);
    return t;
}

TextTable fromSeries(const TextSeries& series)
{
    TextTable t { series.first, {} };
    for (const char* s : series.texts)
        t.texts.emplace_back(s);
    return t;
}

// Texts of value 0..last from a fixed-point number in units of 10^-decimals.
template <class F> TextTable fixedPoint(std::int32_t last, int decimals, F unitsOf)
{
    // unitsOf counts in whole units, so no error adds up along the table. Threshold value 1 is
    // -1980 units with two decimals: -1980 / 100 gives "-19.80".
    TextTable t { 0, {} };
    const double scale = std::pow(10.0, decimals);
    for (std::int32_t v = 0; v <= last; ++v)
        t.texts.push_back(qb::text::formatFixed(double(unitsOf(v)) / scale, decimals));
    return t;
}

// ISO 3 R40 preferred numbers of one decade, times 100.
constexpr int kR40[40] = { 100, 106, 112, 118, 125, 132, 140, 150, 160, 170, 180, 190, 200, 212, 224, 236,
    250, 265, 280, 300, 315, 335, 355, 375, 400, 425, 450, 475, 500, 530, 560, 600, 630, 670, 710, 750, 800,
    850, 900, 950 };

// Covers 16 Hz to 20 kHz. Value 32 has n = 40, the first number of the next decade: 100 x 10 x 10
// = 10000 hundredths, "100.0". Value 72 gives "1.00k" and value 124 "20.0k".
TextTable frequencies()
{
    TextTable t { 0, {} };
    // Index 0 is 16 Hz, the ninth number of the 10..100 decade.
    for (int i = 0; i <= 124; ++i) {
        const int n = i + 8;
        long hz100 = kR40[n % 40]; // Hz x 100 / 10^(decade)
        // One factor of ten reaches the 10..100 decade, and every 40 numbers add another.
        for (int d = 0; d < n / 40 + 1; ++d)
            hz100 *= 10;
        // Kept in hundredths: 21.2 Hz and 26.5 Hz are numbers of the series too.
        if (hz100 < 100000)
            t.texts.push_back(qb::text::formatFixed(double(hz100) / 100.0, 1));
        else if (hz100 < 1000000)
            t.texts.push_back(qb::text::formatFixed(double(hz100) / 100000.0, 2) + "k");
        else
            t.texts.push_back(qb::text::formatFixed(double(hz100) / 100000.0, 1) + "k");
    }
    return t;
}

// Shared by ReverbFilter and ReverbLowFreq, so a change here moves the texts of both.
const std::initializer_list<const char*> kFilterTexts = { "20", "22", "25", "28", "32", "36", "40", "45",
    "50", "56", "63", "70", "80", "90", "100", "110", "125", "140", "160", "180", "200", "225", "250", "280",
    "315", "355", "400", "450", "500", "560", "630", "700", "800", "900", "1.0k", "1.1k", "1.2k", "1.4k",
    "1.6k", "1.8k", "2.0k", "2.2k", "2.5k", "2.8k", "3.2k", "3.6k", "4.0k", "4.5k", "5.0k", "5.6k", "6.3k",
    "7.0k", "8.0k", "9.0k", "10k", "11k", "12k", "14k", "16k", "18k", "20k" };

TextTable build(TextTableId id)
{
    // There is no default: an id without a case reaches the empty table at the end, and its values
    // print as integers.
    switch (id) {
    case T::None:
    case T::ReverbTime:
    case T::Count:
        return {};
    case T::OffOn:
        return fromList(0, { "Off", "On" });
    case T::Phase:
        return fromList(0, { "Norma", "Reverse" });
    case T::HpfFreq:
        return fromList(0, { "40", "60", "80", "100", "120" });
    case T::InsertPatch:
        return fromList(0, { "no fix", "CHSTRIP 1", "CHSTRIP 2", "CHSTRIP 3", "CHSTRIP 4" });
    case T::Level: {
        // The steps shrink towards the top: 2 up to value 13 (-50.00), 1 up to 43 (-20.00), 0.5 up
        // to 63 (-10.00), then 0.25 up to 6.00 at 127. Each branch starts one of its own steps
        // above the end of the previous one.
        TextTable t = fixedPoint(127, 2, [](int v) {
            if (v <= 13)
                return -7400 + 200 * (v - 1);
            if (v <= 43)
                return -4900 + 100 * (v - 14);
            if (v <= 63)
                return -1950 + 50 * (v - 44);
            return -975 + 25 * (v - 64);
        });
        // Replaces the -76.00 the formula gives for value 0.
        t.texts[0] = "-INF";
        return t;
    }
    case T::Position: {
        TextTable t { -16, {} };
        // Runs from "L16" over "C" at 0 to "R16"; the letter carries the sign, so the number is
        // printed without it.
        for (int v = -16; v <= 16; ++v) {
            std::string text(1, v < 0 ? 'L' : v == 0 ? 'C' : 'R');
            if (v != 0)
                text += std::to_string(v < 0 ? -v : v);
            t.texts.push_back(std::move(text));
        }
        return t;
    }
    case T::SampleRate:
        return fromList(0, { "44.1k", "48k", "88.2k", "96k", "176.4k", "192k" });
    case T::InputLevel:
        return fromList(0, { "+4dBu", "-10dBV" });
    case T::Drive:
        return fixedPoint(200, 2, [](int v) { return 5 * v; });
    case T::Attack:
        return fromSeries(compAttackTexts());
    case T::Release:
        return fromSeries(compReleaseTexts());
    case T::Ratio: {
        TextTable t { 0, {} };
        // The steps widen: 0.05 up to 4.00 (value 60), 0.1 up to 5.00 (70), 0.2 up to 7.00 (80),
        // 0.5 up to 9.50 (85), 1 up to 20.0 (96), 2 up to 40.0 (106), 5 up to 70.0 (112), then
        // 80.0 and 90.0. Value 62 is 410 + 10 = 420 hundredths, "4.20".
        for (int v = 0; v <= 114; ++v) {
            int hundredths;
            if (v <= 60)
                hundredths = 100 + 5 * v;
            else if (v <= 70)
                hundredths = 410 + 10 * (v - 61);
            else if (v <= 80)
                hundredths = 520 + 20 * (v - 71);
            else if (v <= 85)
                hundredths = 750 + 50 * (v - 81);
            else if (v <= 96)
                hundredths = 1000 + 100 * (v - 86);
            else if (v <= 106)
                hundredths = 2200 + 200 * (v - 97);
            else if (v <= 112)
                hundredths = 4500 + 500 * (v - 107);
            else
                hundredths = v == 113 ? 8000 : 9000;
            t.texts.push_back(qb::text::formatFixed(hundredths / 100.0, v <= 85 ? 2 : 1));
        }
        // These take values 115 to 120. The word must stay last, since walkTable lets a word at
        // the end stand for all numbers above the one before it.
        for (const char* s : { "100", "150", "200", "300", "500", "INF" })
            t.texts.emplace_back(s);
        return t;
    }
    case T::Knee:
        return fromList(0, { "Soft", "Middle", "Hard" });
    case T::Threshold:
        return fixedPoint(200, 2, [](int v) { return -2000 + 20 * v; });
    case T::Makeup:
        return fixedPoint(200, 3, [](int v) { return 5 * v; });
    case T::Frequency:
        return frequencies();
    case T::Gain:
        // Runs from -18.0 to 18.0, with 0.0 at value 180.
        return fixedPoint(360, 1, [](int v) { return v - 180; });
    case T::Quality: {
        TextTable t { 0, {} };
        // Doubles every 12 values: 0.50 at 0, 1.00 at 12 and 16.00 at 60.
        for (int v = 0; v <= 60; ++v)
            t.texts.push_back(qb::text::formatFixed(0.5 * std::pow(2.0, v / 12.0), 2));
        return t;
    }
    case T::ReverbType:
        return fromList(0, { "Hall", "Room", "Plate" });
    case T::InitialDelay: {
        TextTable t { 0, {} };
        // A straight line from 0.1 at value 0 to 200.0 at 127; value 64 gives "100.8".
        for (int v = 0; v <= 127; ++v)
            t.texts.push_back(qb::text::formatFixed(0.1 + v * 199.9 / 127.0, 1));
        return t;
    }
    case T::ReverbFilter:
        return fromList(0, kFilterTexts);
    case T::ReverbRatio: {
        // Dropping the "0.0" and moving first to 1 together keep each value on its own number: 1
        // is "0.1" and 14 is "1.4".
        TextTable t = fixedPoint(14, 1, [](int v) { return v; });
        t.texts.erase(t.texts.begin());
        t.first = 1;
        return t;
    }
    case T::ReverbBalance:
        return fromSeries(reverbBalanceTexts());
    case T::ReverbLowFreq: {
        TextTable t = fromList(0, kFilterTexts);
        // The list loses both ends. With first at 1, each remaining value keeps the text it has in
        // the ReverbFilter table, from "22" at 1 to "18k" at 59.
        t.texts.erase(t.texts.begin());
        t.texts.pop_back();
        t.first = 1;
        return t;
    }
    case T::DawMeter:
        return fromList(0, { "DAW 1/2" });
    case T::MixBus:
        return fromList(0, { "MIXBUS 1" });
    case T::GuitarType:
        return fromList(0, { "Clean", "Crunch", "Lead", "Drive" });
    case T::Tenths:
        return fixedPoint(100, 1, [](int v) { return v; });
    case T::Distortion: {
        TextTable t = fixedPoint(100, 1, [](int v) { return v; });
        // Replaces "0.0". A typed 0 still gives value 0, because walkTable assigns numbers below
        // the following 0.1 to the word before it.
        t.texts[0] = "Off";
        return t;
    }
    case T::AmpOutput: {
        TextTable t { 0, { "-INF" } };
        // Gives -84.2 at value 1 and 0.0 at 127; value 0 has no logarithm and so gets a word.
        // Value 80 computes to about -8.03, but its text carries no decimal.
        for (int v = 1; v <= 127; ++v)
            t.texts.push_back(
                v == 80 ? std::string("-8") : qb::text::formatFixed(40.0 * std::log10(v / 127.0), 1));
        return t;
    }
    case T::Speaker:
        return fromList(0,
            { "Off", "BS 4x12", "AC 2x12", "AC 1x12", "AC 4x10", "BC 2x12", "AM 4x12", "HC 4x12", "JC 2x12",
                "OC 2x12", "OC 1x8" });
    case T::MicPosition:
        return fromList(0, { "Center", "Edge" });
    case T::Chorus:
        return fromList(0, { "Cho", "Off", "Vib" });
    case T::CrunchType:
        return fromList(0, { "Normal", "Bright" });
    case T::LeadSensitivity:
        return fromList(0, { "High", "Low" });
    case T::DriveType:
        return fromList(0, { "Raw1", "Raw2", "Vintage1", "Vintage2", "Modern1", "Modern2" });
    case T::GuitarInsert:
        return fromList(0, { "no fx", "GUITER FX" });
    }
    return {};
}

std::array<TextTable, std::size_t(T::Count)> buildAll()
{
    // The index doubles as the id, so the enumerators must run from 0 without gaps and Count must
    // stay last.
    std::array<TextTable, std::size_t(T::Count)> all;
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = build(TextTableId(i));
    return all;
}

} // namespace

TextTableId textTableOf(std::uint16_t address)
{
    // A local static is initialized once even when several threads make the first call together.
    static const std::array<TextTableId, kAddressCount> map = buildAddressMap();
    return address < kAddressCount ? map[address] : T::None;
}

const TextTable& textTable(TextTableId id)
{
    static const std::array<TextTable, std::size_t(T::Count)> all = buildAll();
    // An id outside the enumeration falls back to entry 0, the empty table of None.
    return all[std::size_t(id) < all.size() ? std::size_t(id) : 0];
}

} // namespace qb::mem
