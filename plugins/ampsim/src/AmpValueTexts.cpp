/*
 * Converts parameter values to the texts shown for them, typed OUTPUT levels back to steps, and
 * plain values to and from normalized ones. The formatter sets bundle these functions for the
 * parameter descriptors. The OUTPUT texts are built once from a formula, and the levels used for
 * reading are parsed back from those very texts, so a shown text that is typed in again returns to
 * its own step.
 */
#include "ampsim/AmpValueTexts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "chstrip/ChStripMeters.h"
#include "text/Number.h"

namespace qb::ampsim {

namespace {

// Writes text (cut to the buffer) and the terminator.
void writeText(std::string_view from, char* text)
{
    // One byte is kept for the terminator; the target must hold kValueTextSize bytes.
    const size_t n = std::min(from.size(), kValueTextSize - 1);
    std::memcpy(text, from.data(), n);
    text[n] = 0;
}

// printf's "%W.Df" in the C locale: fixed notation with decimals digits, right-aligned to
// width with blanks.
void writeFixed(double value, int width, int decimals, char* text)
{
    // Large enough for the 309 integer digits of the greatest double plus the few decimals used
    // here.
    char digits[400];
    const std::to_chars_result r
        = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    // A failed conversion counts as no digits and leaves only the blanks.
    const size_t n = r.ec == std::errc() ? size_t(r.ptr - digits) : 0;
    // "1.000" in width 10 gets 5 blanks. Text longer than the width is not cut to it, only to the
    // buffer.
    const size_t pad = n < size_t(width) ? size_t(width) - n : 0;
    char out[kValueTextSize];
    const size_t padded = std::min(pad, sizeof out - 1);
    std::memset(out, ' ', padded);
    const size_t kept = std::min(n, sizeof out - 1 - padded);
    std::memcpy(out + padded, digits, kept);
    writeText({ out, padded + kept }, text);
}

// The 128 OUTPUT texts, 8 characters each with the terminator.
using OutputTexts = std::array<std::array<char, 8>, 128>;

const OutputTexts& outputTexts()
{
    static const OutputTexts texts = [] {
        OutputTexts t {};
        // Steps 0 and 127 are written by hand: the logarithm of 0 is infinite, and at 127 the
        // formula gives minus zero, which would print a second sign.
        std::memcpy(t[0].data(), "-INFdB", 7);
        std::memcpy(t[127].data(), "  0.0dB", 8);
        for (int32_t i = 1; i < 127; ++i) {
            char magnitude[kValueTextSize];
            // Step 64 gives 11.9 and so "-11.9dB"; step 1 gives 84.2. The magnitudes run from 0.1
            // to 84.2, so they always fill exactly the four characters copied below.
            writeFixed(-40.0 * std::log10(i / 127.0), 4, 1, magnitude);
            char* out = t[size_t(i)].data();
            out[0] = '-';
            std::memcpy(out + 1, magnitude, 4);
            std::memcpy(out + 5, "dB", 3);
        }
        return t;
    }();
    return texts;
}

// The level each OUTPUT step shows (-90 for step 0): what a typed level is compared with.
const std::array<double, 128>& outputThresholds()
{
    static const std::array<double, 128> thresholds = [] {
        std::array<double, 128> t {};
        // "-INFdB" holds no number, so step 0 gets a level below step 1's -84.2. That keeps the
        // array ascending, as the binary search in outputStepOfLevel needs.
        t[0] = -90.0;
        for (size_t i = 1; i < 128; ++i) {
            const std::string_view text(outputTexts()[i].data());
            // Skips the sign and reads the four magnitude characters; trimming removes the blank
            // in texts such as "- 0.1dB".
            t[i] = -text::parseDecimal(text.substr(1, 4), text::Spaces::Trim).value_or(0.0);
        }
        return t;
    }();
    return thresholds;
}

// The second argument must already be in capitals; only the first is folded, and only for a to z.
bool equalsUpper(std::string_view text, std::string_view upper)
{
    return text.size() == upper.size()
        && std::equal(text.begin(), text.end(), upper.begin(),
            [](char a, char b) { return (a >= 'a' && a <= 'z' ? char(a - 'a' + 'A') : a) == b; });
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

void formatKnobValue(float plain, char* text)
{
    // 49 becomes "4.9" and 100 becomes "10.0".
    writeFixed(double(plain) * 0.1, 2, 1, text);
}

void formatKnobValueOrOff(float plain, char* text)
{
    // The exact comparison works because knobToPlain rounds to whole numbers, so a knob close to
    // its lower end gives exactly 0.
    if (plain == 0.0f)
        writeText("Off", text);
    else
        formatKnobValue(plain, text);
}

void formatOutputLevel(float plain, char* text)
{
    // NaN is replaced first because clamp would let it through to the integer cast. Fractions are
    // dropped: 64.9 shows the text of step 64.
    const double v = std::isnan(plain) ? 0.0 : std::clamp(double(plain), 0.0, 127.0);
    writeText(outputLevelText(int32_t(v)), text);
}

void formatListValue(float plain, char* text)
{
    // Writes the index as a number and does not look up the entry's name.
    writeFixed(plain, 10, 3, text);
}

float knobToPlain(float normalized, float min, float max)
{
    // Rounds to whole steps, halves away from zero: 0.5 on 0..127 is 63.5 and becomes 64.
    return float(std::round(double(min) + (double(max) - double(min)) * double(normalized)));
}

float listToPlain(float normalized, float min, float max)
{
    // Not rounded, unlike knobToPlain: 0.25 on 0..2 stays 0.5.
    return float(double(min) + (double(max) - double(min)) * double(normalized));
}

float toNormalizedLinear(float plain, float min, float max)
{
    // An empty range would divide by zero.
    if (max == min)
        return 0.0f;
    return float((double(plain) - double(min)) / (double(max) - double(min)));
}

float meterStepToValue(float v, float, float)
{
    // The input is a step number, cut to a whole one within 0..34; NaN counts as 0. Only steps up
    // to 33 are passed on to levelTextBound.
    const double step = std::isnan(v) ? 0.0 : std::clamp(std::trunc(double(v)), 0.0, 34.0);
    if (step > 33.0)
        return 8191.0f;
    return float(chstrip::levelTextBound(int32_t(step)) - 1);
}

float meterValueToStep(float plain, float, float)
{
    // Limited to the 16-bit range before the integer cast, which would be undefined for NaN or
    // very large values.
    const double v = std::isnan(plain) ? 0.0 : std::clamp(std::trunc(double(plain)), -32768.0, 32767.0);
    if (v > 8191.0)
        return 1.0f;
    return float(chstrip::findMeterStepIndex(int32_t(v))) / 34.0f;
}

// Each set holds value to text, normalized to plain, and plain to normalized, in that order.
const OFormatterSet kKnobFormatter { formatKnobValue, knobToPlain, toNormalizedLinear };
const OFormatterSet kKnobOrOffFormatter { formatKnobValueOrOff, knobToPlain, toNormalizedLinear };
const OFormatterSet kOutputFormatter { formatOutputLevel, knobToPlain, toNormalizedLinear };
const OFormatterSet kListFormatter { formatListValue, listToPlain, toNormalizedLinear };
const OFormatterSet kMeterFormatter { chstrip::formatMeterStepText, meterStepToValue, meterValueToStep };

// The view refers to the static table, so it outlives the call; steps out of range get the nearest
// end's text.
std::string_view outputLevelText(int32_t step)
{
    return outputTexts()[size_t(std::clamp(step, 0, 127))].data();
}

// "- 0.1dB" loses its unit and inner blank, is read as -0.1 and gives step 126. Text that is
// neither a number nor a form of INF gives no value.
std::optional<int32_t> outputLevelFromText(std::string_view text)
{
    std::string_view s = trimmed(text);
    // The unit the texts show may follow the number.
    if (s.size() >= 2 && equalsUpper(s.substr(s.size() - 2), "DB"))
        s = trimmed(s.substr(0, s.size() - 2));
    // The texts put blanks between the sign and a one-digit magnitude ("- 0.1dB").
    char number[64];
    size_t n = 0;
    for (size_t i = 0; i < s.size() && n < sizeof number; ++i) {
        // Drops blanks only while a sign is all that has been stored; a blank between digits is
        // kept and goes to parseDecimal.
        if (!(i > 0 && n == 1 && (number[0] == '-' || number[0] == '+') && s[i] == ' '))
            number[n++] = s[i];
    }
    // A full buffer may mean the text was cut, so it is refused and not read as a shorter number.
    if (n == sizeof number)
        return std::nullopt;
    s = std::string_view(number, n);
    if (equalsUpper(s, "INF") || equalsUpper(s, "-INF") || equalsUpper(s, "+INF"))
        return 0;
    const std::optional<double> level = text::parseDecimal(s, text::Spaces::Reject);
    if (!level)
        return std::nullopt;
    return outputStepOfLevel(*level);
}

int32_t outputStepOfLevel(double level)
{
    // Negated so that NaN gives step 0 along with levels below -90.
    if (!(level >= -90.0))
        return 0;
    if (level >= 0.0)
        return 127;
    const std::array<double, 128>& t = outputThresholds();
    // Finds the lowest step whose shown level is not below the typed one: -12.0 lies between step
    // 63 (-12.2) and step 64 (-11.9) and gives 64. Levels here are negative, so the search ends at
    // 127 at the latest.
    return int32_t(std::lower_bound(t.begin(), t.end(), level) - t.begin());
}

} // namespace qb::ampsim
