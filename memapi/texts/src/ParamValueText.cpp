/*
 * Turns a parameter value into its display text and a typed text back into a value. Both
 * directions use the address twice: for the descriptor, which gives the range, and for the table
 * id, which selects a constant table, the computed reverb times or plain decimal numbers. To read
 * a text, the kind's whole range is laid out as entries in value order, and one walk over them
 * finds an exact match or the best neighbour. Reverb times depend on the caller's context, so they
 * are computed on each call.
 */
#include "memapi/texts/ParamValueText.h"

#include <cmath>
#include <limits>
#include <vector>

#include "TextTables.h"
#include "memapi/model/ParamTable.h"
#include "text/Ascii.h"
#include "text/Number.h"

namespace qb::mem {
namespace {

constexpr char16_t kInfinity = u'\u221E';
constexpr int kReverbTimes = 70;

// The texts are plain ASCII, so widening needs no code page.
std::u16string widen(const std::string& narrow)
{
    return std::u16string(narrow.begin(), narrow.end());
}

// "INF" and "-INF" show as the infinity sign.
std::u16string widenTableText(const std::string& narrow)
{
    if (narrow == "INF")
        return std::u16string(1, kInfinity);
    if (narrow == "-INF")
        return std::u16string { u'-', kInfinity };
    return widen(narrow);
}

// Kinds that are not signed compare as unsigned: -1 becomes 4294967295 and fails unless the limits
// themselves reach that far.
bool inRange(const ParamDescriptor& d, std::int32_t value)
{
    if (isSignedKind(d))
        return value >= d.min && value <= d.max;
    const auto u = static_cast<std::uint32_t>(value);
    return u >= static_cast<std::uint32_t>(d.min) && u <= static_cast<std::uint32_t>(d.max);
}

// The steps widen with the index: 0.3 to 5.0 s by 0.1 (0..47), 5.5 to 10.0 by 0.5 (48..57), 11 to
// 20 by 1 (58..67), then 25 and 30.
double reverbBaseSeconds(int index)
{
    if (index <= 47)
        return (3 + index) / 10.0;
    if (index <= 57)
        return 5.5 + 0.5 * (index - 48);
    if (index <= 67)
        return 11.0 + (index - 58);
    return index == 68 ? 25.0 : 30.0;
}

// A number at the start of a text, read as the device's parser reads it.
struct LeadingNumber {
    double value = 0; // 0 when the text starts with no number
    bool numeric = false; // nothing after the number, or a lower-case 'k' (x 1000)
};

// "1.5k" and "1.5kHz" both read as 1500, since nothing behind the k is looked at. "1.5K" and "1.5"
// with a trailing space keep the value 1.5 but are not numeric.
LeadingNumber readLeadingNumber(std::u16string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || (s[i] >= u'\t' && s[i] <= u'\r')))
        ++i;
    const std::size_t start = i;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9')
        ++i, ++digits;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9')
            ++i, ++digits;
    }
    LeadingNumber n;
    std::size_t end = 0; // without digits nothing was read
    if (digits > 0) {
        end = i;
        if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
            std::size_t j = i + 1;
            if (j < s.size() && (s[j] == u'+' || s[j] == u'-'))
                ++j;
            // An exponent counts only with a digit in it: "2e3" gives 2000, while "2e" ends after
            // the 2 and the leftover e makes it not numeric.
            if (j < s.size() && s[j] >= u'0' && s[j] <= u'9') {
                while (j < s.size() && s[j] >= u'0' && s[j] <= u'9')
                    ++j;
                end = j;
            }
        }
        const auto parsed = qb::text::parseDecimal(s.substr(start, end - start));
        if (!parsed)
            return n; // beyond the range of double: not a number
        n.value = *parsed;
    }
    // When nothing was read, end is 0, so an empty text comes out as numeric with value 0.
    if (end == s.size()) {
        n.numeric = true;
    } else if (s[end] == u'k') {
        n.numeric = true;
        n.value *= 1000.0;
    }
    return n;
}

// One table entry as the parse sees it.
struct Entry {
    std::u16string upper; // widened and upper-cased
    LeadingNumber number;
    bool present = false; // tables may leave values without a text
};

Entry entryOf(const std::string& narrow)
{
    const std::u16string wide = widenTableText(narrow);
    return { qb::text::asciiUpper(wide), readLeadingNumber(wide), true };
}

// The entry holds the sign while users type letters. A typed sign already matches by the plain
// comparison in walkTable.
bool matchesInfinity(const std::u16string& tableUpper, const std::u16string& inputUpper)
{
    if (tableUpper == std::u16string(1, kInfinity))
        return inputUpper == u"INFINITY" || inputUpper == u"INF";
    if (tableUpper == std::u16string { u'-', kInfinity })
        return inputUpper == u"-INFINITY" || inputUpper == u"-INF";
    return false;
}

// Walks the entries of values first .. first + n - 1 (the kind's range); the matched value
// or null.
std::optional<std::int32_t> walkTable(
    const std::vector<Entry>& entries, std::int32_t first, std::u16string_view input)
{
    const LeadingNumber in = readLeadingNumber(input);
    const std::u16string inUpper = qb::text::asciiUpper(input);
    double best = std::numeric_limits<double>::max();
    std::optional<std::size_t> candidate;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (!e.present)
            continue;
        if (e.number.numeric) {
            if (!in.numeric)
                continue;
            if (e.number.value == in.value)
                return first + std::int32_t(i);
            const double distance = std::fabs(in.value - e.number.value);
            // Only a strictly smaller distance replaces the candidate, so a tie keeps the lower
            // value.
            if (distance < best) {
                best = distance;
                candidate = i;
            }
            continue;
        }
        if (e.upper == inUpper || matchesInfinity(e.upper, inUpper))
            return first + std::int32_t(i);
        if (!in.numeric)
            continue;
        // A word at the end of the table stands for everything above the last number: with the
        // ratio texts, 600 exceeds the 500 at value 119 and gives 120, "INF".
        if (i + 1 == entries.size()) {
            if (i > 0 && entries[i - 1].present && entries[i - 1].number.numeric
                && in.value > entries[i - 1].number.value)
                candidate = i;
        } else {
            // A word before a number takes the inputs below that number. With the level texts, -80
            // lies 6 below the -74.00 of value 1, so value 0 becomes the candidate; value 1 then
            // has the same distance and does not replace it.
            const LeadingNumber& next = entries[i + 1].number;
            if (entries[i + 1].present && next.numeric && next.value > in.value
                && next.value - in.value < best) {
                best = next.value - in.value;
                candidate = i;
            }
        }
    }
    if (candidate)
        return first + std::int32_t(*candidate);
    return std::nullopt;
}

// The integer within min..max nearest to x, the lower one of two equally near.
std::int32_t nearestInRange(double x, const ParamDescriptor& d)
{
    // Clamping first keeps the conversion to int32 in range, and the negated comparison sends NaN
    // to min. Inside the range 2.5 gives 2, 2.6 gives 3 and -2.5 gives -3.
    if (!(x > d.min))
        return d.min;
    if (!(x < d.max))
        return d.max;
    const double low = std::floor(x);
    return std::int32_t(x - low > 0.5 ? low + 1 : low);
}

// A decimal integer at the start of the text; anything after it is ignored, no digits give 0.
std::int32_t leadingInteger(std::u16string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || (s[i] >= u'\t' && s[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    std::int64_t v = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        v = v * 10 + (s[i++] - u'0');
        // The cap is one above the largest int32 so that -2147483648 still comes out exactly.
        // Capping at each digit also keeps the 64-bit product from overflowing.
        if (v > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            v = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1; // saturate
    }
    if (negative)
        return std::int32_t(-v);
    return std::int32_t(
        v > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max() : v);
}

std::vector<Entry> entriesOf(const TextTable& table, const ParamDescriptor& d)
{
    std::vector<Entry> entries;
    // A value without a text still gets an entry, because walkTable turns positions back into
    // values by adding first. The 64-bit counter can pass a max of 2147483647.
    for (std::int64_t v = d.min; v <= d.max; ++v) {
        const std::string* text = table.at(std::int32_t(v));
        entries.push_back(text ? entryOf(*text) : Entry {});
    }
    return entries;
}

} // namespace

std::optional<std::string> reverbTimeText(std::int32_t index, const ReverbTextContext& reverb)
{
    if (index < 0 || index >= kReverbTimes)
        return std::nullopt;
    // The room size at which the base times hold unchanged. Each step below it multiplies them by
    // 0.965, each step above by 1.035.
    const int reference = reverb.type == 1 ? 19 : reverb.type == 2 ? 15 : 30;
    const auto d = static_cast<std::int16_t>(reference - reverb.roomSize);
    const double factor = d > 0 ? std::pow(0.965, d) : std::pow(1.035, -d);
    // The narrowing to float can decide the rounding: with d = 1 and index 0, the float lies just
    // below 0.965, so 289.49999 + 0.5 truncates to 289 and the text is "0.289".
    const auto singleFactor = static_cast<float>(factor);
    const auto ms = static_cast<std::int64_t>(double(singleFactor) * reverbBaseSeconds(index) * 1000.0 + 0.5);
    const auto seconds = static_cast<float>(double(ms) * 0.001);
    return qb::text::formatFixed(seconds, seconds < 1.0f ? 3 : seconds < 10.0f ? 2 : 1);
}

std::optional<std::u16string> paramValueText(
    std::uint16_t address, std::int32_t value, const ReverbTextContext& reverb)
{
    const ParamDescriptor* d = paramDescriptor(address);
    if (!d || !inRange(*d, value))
        return std::nullopt;
    const TextTableId id = textTableOf(address);
    // The value is within the descriptor's limits here; the dereference needs those limits to lie
    // within 0..69.
    if (id == TextTableId::ReverbTime)
        return widen(*reverbTimeText(value, reverb));
    if (const std::string* text = textTable(id).at(value)) {
        if (id == TextTableId::AmpOutput)
            return widen(*text + "dB"); // "-INFdB" keeps its letters
        return widenTableText(*text);
    }
    return widen(qb::text::formatInt(value));
}

std::optional<std::int32_t> paramValueFromText(
    std::uint16_t address, std::u16string_view text, const ReverbTextContext& reverb)
{
    const ParamDescriptor* d = paramDescriptor(address);
    if (!d)
        return std::nullopt;
    const TextTableId id = textTableOf(address);
    if (id == TextTableId::None) {
        const LeadingNumber n = readLeadingNumber(text);
        if (n.numeric && !text.empty())
            return nearestInRange(n.value, *d);
        // Takes texts with something behind the number: "12 Hz" gives 12.
        return leadingInteger(text);
    }
    std::vector<Entry> entries;
    if (id == TextTableId::ReverbTime) {
        for (std::int32_t i = d->min; i <= d->max; ++i)
            entries.push_back(entryOf(*reverbTimeText(i, reverb)));
    } else {
        entries = entriesOf(textTable(id), *d);
    }
    if (auto v = walkTable(entries, d->min, text))
        return v;
    // Position texts are words such as "L3", so a plain number finds no candidate in the walk. It
    // is taken as the value itself: -3 is the value of "L3".
    if (id == TextTableId::Position) {
        const LeadingNumber n = readLeadingNumber(text);
        if (n.numeric)
            return nearestInRange(n.value, *d);
    }
    return std::nullopt;
}

} // namespace qb::mem
