/*
 * Converts reverb steps to physical values and display text, and physical values back to steps.
 * Formatters that take a float step cut it to an integer with stepOf, convert it through a
 * function such as hpfFrequency and end in write, which pads the number and adds the unit. The
 * reverse functions search the same tables with nearestIndex, then clamp to the parameter's own
 * step range, so both directions share their limits.
 */
#include "reverb/ReverbTexts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "reverb/ReverbParameters.h"
#include "reverb/ReverbTables.h"
#include "text/Number.h"

namespace qb::reverb {
namespace {

// Callers must supply buffers of at least this many bytes, since write receives no size.
constexpr size_t kTextSize = 256;

// printf's "%<width>..." in the C locale: the number right-aligned in width, then suffix.
void write(char* text, std::string number, int width, const char* suffix)
{
    if (text == nullptr)
        return;
    // The suffix is not counted in width: 250 with width 4 and "Hz" gives " 250Hz".
    if (int(number.size()) < width)
        number.insert(0, size_t(width) - number.size(), ' ');
    number += suffix;
    // One byte is kept back for the terminator.
    const size_t n = std::min(number.size(), kTextSize - 1);
    std::memcpy(text, number.data(), n);
    text[n] = 0;
}

int32_t stepOf(float plain)
{
    // std::clamp lets NaN through, and converting it to an integer is undefined.
    if (std::isnan(plain))
        return 0;
    // The limits are doubles because float cannot hold 2147483647 exactly. The fraction is
    // dropped, so 22.9 becomes 22.
    return int32_t(std::trunc(std::clamp(double(plain), -2147483648.0, 2147483647.0)));
}

void formatFrequency(int32_t hz, char* text)
{
    // 800 gives " 800Hz" and 2500 gives "2.5kHz", while 12500 loses its fraction in the integer
    // division and gives " 12kHz".
    if (hz < 1000)
        write(text, text::formatInt(hz), 4, "Hz");
    else if (hz < 10000)
        write(text, text::formatFixed(double(hz) / 1000.0, 1), 3, "kHz");
    else
        write(text, text::formatInt(hz / 1000), 3, "kHz");
}

// The nearest of count ascending values on a logarithmic scale (ties to the lower one).
template <typename ValueOf> int32_t nearestIndex(double x, int32_t count, ValueOf valueOf)
{
    // The negated test also sends NaN to index 0.
    if (!(x > 0.0))
        return 0;
    int32_t i = 0;
    while (i < count && valueOf(i) < x)
        ++i;
    // Every value lies below x, so the last one is nearest. This needs a count of at least 1.
    if (i == count)
        return count - 1;
    // Comparing ratios puts the border at the geometric mean. Between 100 and 200 that is about
    // 141.4: 141 goes down (0.705 <= 0.709), 150 goes up (0.75 > 0.667).
    if (i > 0 && x / valueOf(i) <= valueOf(i - 1) / x)
        --i;
    return i;
}

} // namespace

void formatReverbTime(double seconds, char* text)
{
    if (seconds < 1.0)
        write(text, text::formatFixed(seconds, 3), 4, "s");
    else if (seconds < 10.0)
        write(text, text::formatFixed(seconds, 2), 4, "s");
    else
        write(text, text::formatFixed(seconds, 1), 4, "s");
}

void formatInitialDelay(float step, char* text)
{
    write(text, text::formatFixed(initialDelayMs(stepOf(step)), 1), 3, "ms");
}

void formatHpf(float step, char* text)
{
    formatFrequency(hpfFrequency(stepOf(step)), text);
}

void formatLpf(float step, char* text)
{
    formatFrequency(lpfFrequency(stepOf(step)), text);
}

void formatLowFreq(float step, char* text)
{
    formatFrequency(lowFreqFrequency(stepOf(step)), text);
}

void formatRatio(float step, char* text)
{
    write(text, text::formatFixed(double(stepOf(step)) / 10.0, 1), 0, "");
}

void formatMixPercent(float step, char* text)
{
    // Step 1 gives 0, 64 gives 50 and 127 gives 100. Step 0 comes to about -0.79, which the
    // truncation below turns into 0.
    const double percent = (double(stepOf(step)) - 64.0) / 63.0 * 50.0 + 50.0;
    write(text, text::formatInt(int64_t(std::trunc(percent))), 3, "%");
}

const char* formatReverbType(int32_t type)
{
    switch (type) {
    case 1:
        return "Room";
    case 2:
        return "Plate";
    default:
        return "Hall";
    }
}

void formatTapGain(int32_t gain, char* text)
{
    // Gains are stored with an offset of 1000: 1500 shows as 0.500 and 0 as -1.000.
    write(text, text::formatFixed((double(gain) - 1000.0) / 1000.0, 3), 0, "");
}

void formatTapDelay(double delay, char* text)
{
    // The delay counts hundredths of a millisecond and is rounded to a whole one first: 1234.5
    // becomes 1235 and shows as 12.35ms.
    write(text, text::formatFixed(std::trunc(delay + 0.5) / 100.0, 2), 0, "ms");
}

void formatReverbTimeStep(float step, char* text)
{
    // Room size 30 is neutral for Hall, so the factor is 1 and the text shows the base time of the
    // step, whatever type is in use.
    formatReverbTime(reverbTimeSeconds(ReverbType::kHall, 30, stepOf(step)), text);
}

const char* unitSuffix(int32_t parameter)
{
    switch (parameter) {
    case kParamReverbTime:
        return "s";
    case kParamInitialDelay:
        return "ms";
    case kParamHpf:
    case kParamLpf:
    case kParamLowFreq:
        return "Hz";
    case kParamMix:
        return "%";
    default:
        return "";
    }
}

double initialDelayMs(int32_t step)
{
    return double(initialDelayUnits(std::clamp(step, 0, kInitialDelaySteps - 1))) * 0.1;
}

int32_t hpfFrequency(int32_t step)
{
    // The step is itself the index into the shared frequency table; each filter merely allows a
    // different part of it.
    return frequencyOf(std::clamp(step, 0, 52));
}

int32_t lpfFrequency(int32_t step)
{
    return frequencyOf(std::clamp(step, 34, 60));
}

int32_t lowFreqFrequency(int32_t step)
{
    return frequencyOf(std::clamp(step, 1, 59));
}

double reverbTimeSeconds(ReverbType type, int32_t roomSize, int32_t step)
{
    // Each room size above the type's neutral one multiplies the time by 1.035, each one below by
    // 0.965. Room at size 21 gets 1.035 squared, so a base of 2 s becomes 2.142 s after rounding
    // to whole milliseconds.
    const int32_t neutral = type == ReverbType::kRoom ? 19 : type == ReverbType::kPlate ? 15 : 30;
    const int32_t c = neutral - roomSize;
    const double factor = c <= 0 ? std::pow(1.035, double(-c)) : std::pow(0.965, double(c));
    return std::trunc(factor * reverbTimeBase(step) * 1000.0 + 0.5) * 0.001;
}

int32_t frequencyToStep(double hz)
{
    // The result can be any index of the table. The per-parameter functions below narrow it to the
    // steps their control accepts.
    return nearestIndex(hz, kFrequencyCount, [](int32_t i) { return double(frequencyOf(i)); });
}

int32_t msToInitialDelayStep(double ms)
{
    return nearestIndex(ms, kInitialDelaySteps, [](int32_t i) { return double(initialDelayUnits(i)) * 0.1; });
}

int32_t initialDelayStepFromMs(double ms)
{
    return std::clamp(msToInitialDelayStep(ms), 0, 127);
}

int32_t hpfStepFromHz(double hz)
{
    return std::clamp(frequencyToStep(hz), 0, 52);
}

int32_t lpfStepFromHz(double hz)
{
    return std::clamp(frequencyToStep(hz), 34, 60);
}

int32_t lowFreqStepFromHz(double hz)
{
    return std::clamp(frequencyToStep(hz), 1, 59);
}

} // namespace qb::reverb
