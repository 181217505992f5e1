/*
 * Selects cabinet records, sizes and clears the delay ring, and turns one record into filter and
 * delay coefficients. The ring should be sized from the longest delay of the whole record set, so
 * that changing cabinets needs no new allocation.
 */
#include "ampsim/AmpCabinet.h"

#include <algorithm>
#include <cmath>

namespace qb::ampsim {

int32_t cabinetRecordIndex(int32_t cabinet, int32_t variant)
{
    if (cabinet < 1 || cabinet > 10 || variant < 0 || variant > 1)
        return 0;
    // Cabinets 1..10 with two variants fill indices 1..20, for example cabinet 6 variant 0 gives
    // 11; index 0 serves any choice out of range.
    return variant + 2 * cabinet - 1;
}

double maxCabinetDelaySeconds(const CabinetRecord* records, int32_t count)
{
    // Starting at 0 makes an empty set or negative delays yield 0.
    double longest = 0.0;
    for (int32_t i = 0; i < count; ++i)
        longest
            = std::max({ longest, std::max(0.0, double(records[i].delay1Ms)), double(records[i].delay2Ms) });
    return longest * 0.001;
}

void DelayLine::allocate(double fs, double maxSeconds)
{
    const double wanted = std::trunc(fs * maxSeconds + 0.5);
    // Strictly longer than the longest delay: a tap of exactly the ring size would read
    // the sample just written.
    int32_t size = 1;
    // The smallest power of two above the delay: 960 samples give 1024, 1024 give 2048. The bound
    // stops the doubling at 2^24 entries.
    while (double(size) <= wanted && size < (1 << 24))
        size <<= 1;
    allocateSize(size);
}

void DelayLine::allocateSize(int32_t size)
{
    data.assign(size_t(size), 0.0);
    // Works as a wrap mask only when size is a power of two.
    mask = size - 1;
    position = 0;
}

void DelayLine::clear()
{
    std::fill(data.begin(), data.end(), 0.0);
    position = 0;
}

void designCabinet(CabinetCoefficients& c, double fs, const CabinetRecord& record, double level)
{
    // Rounded to the nearest whole sample: 10 ms at 44100 Hz is 441.
    c.delay1 = int32_t(double(record.delay1Ms) * fs / 1000.0 + 0.5);
    c.delay2 = int32_t(double(record.delay2Ms) * fs / 1000.0 + 0.5);
    if (record.lowPassFrequency > 0.0f) {
        c.lowPass = designBiquadByNumber(
            7, fs, record.lowPassFrequency, 0.0, record.lowPassQ, record.lowPassFactor, 2);
        c.lowPass.b2 = c.lowPass.b0;
    } else {
        // No low-pass: a single 0.25 is unity at the quarter scale that shift 2 gives the designed
        // filters.
        c.lowPass = { 0.0, 0.25, 0.0, 0.0, 0.0 };
    }
    c.first = designSection(fs, record.first, 1.0, 2);
    c.second = designSection(fs, record.second, 1.0, 2);
    c.damping = 0.5 / double(record.resonanceQ);
    c.resonance = matchedOnePole(fs, record.resonanceFrequency);
    c.reflection = matchedOnePole(fs, record.reflectionLowPass);
    c.direct = double(record.directFactor) * 0.5;
    c.reflectionGainFactor = record.reflectionGainFactor;
    // Runs last, when c already holds the record's direct and reflection factors.
    setCabinetLevel(c, level);
}

} // namespace qb::ampsim
