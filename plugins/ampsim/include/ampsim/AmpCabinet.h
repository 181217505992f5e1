#pragma once
// The speaker and cabinet stage: two early reflections from a delay line through a low-pass
// and an all-pass, the direct signal, a low-pass and two colour sections, and the speaker's
// low resonance.

#include <cstdint>
#include <vector>

#include "ampsim/AmpBlocks.h"
#include "ampsim/AmpDesigns.h"

namespace qb::ampsim {

// One cabinet of the model table (112 bytes; 21 records shared by every amp model).
struct CabinetRecord {
    float lowPassFrequency; // Hz; <= 0: no low-pass (a one-sample delay instead)
    float lowPassQ;
    float lowPassFactor;
    float resonanceFrequency; // Hz
    float resonanceQ; // damping 0.5/Q
    SectionSpec first;
    SectionSpec second;
    float delay1Ms; // first reflection
    float delay2Ms; // second reflection
    float reflectionLowPass; // Hz
    float directFactor;
    float reflectionGainFactor;
};
static_assert(sizeof(CabinetRecord) == 112);

inline constexpr int32_t kCabinetRecordCount = 21;

// Record index of cabinet 1..10 and variant 0..1; cabinet 0 (or an out-of-range cabinet or
// variant) selects the neutral record 0.
int32_t cabinetRecordIndex(int32_t cabinet, int32_t variant);

// The largest reflection delay of the records in seconds (negative first delays count as 0).
double maxCabinetDelaySeconds(const CabinetRecord* records, int32_t count);

// A power-of-two ring of doubles; the position moves back one sample per output sample,
// so position + d reads the sample written d samples ago.
struct DelayLine {
    std::vector<double> data;
    int32_t mask = 0;
    int32_t position = 0;

    // Sizes the ring for at least maxSeconds at fs (rounded, then up to a power of two) and
    // zero-fills it. Allocates: [main-thread], never on the audio path.
    void allocate(double fs, double maxSeconds);
    // Zero-fills the ring and rewinds it.
    void clear();
    // Zero-fills a ring of size entries (a power of two). [main-thread]
    void allocateSize(int32_t size);
    int32_t size() const { return int32_t(data.size()); }
};

// A biquad whose coefficients were scaled down by the design's shift: the sum times scale,
// clipped; the history holds that output.
struct BiquadState {
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

inline double scaledBiquad(double x, const BiquadCoefficients& c, BiquadState& s, double scale)
{
    const double y = clip((c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 + c.a1 * s.y1 + c.a2 * s.y2) * scale);
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

// The cabinet's biquads are designed with a shift of 2.
inline double cabinetBiquad(double x, const BiquadCoefficients& c, BiquadState& s)
{
    return scaledBiquad(x, c, s, 4.0);
}

struct CabinetCoefficients {
    int32_t delay1 = 0, delay2 = 0; // samples
    BiquadCoefficients lowPass; // b2 = b0: the low-pass is symmetric
    BiquadCoefficients first, second;
    double damping = 0.0;
    double resonance = 0.0;
    double reflection = 0.0;
    double direct = 0.0;
    double reflectionGain = 0.0;
    double reflectionGainFactor = 0.0; // of the record, for a later level change
    double allpass = 0.0; // set apart by the engine
};

// Designs record at fs with the reflection level (the model's cabinet level control).
// Keeps the all-pass coefficient.
void designCabinet(CabinetCoefficients& c, double fs, const CabinetRecord& record, double level);
// Sets the reflection gain for a new level only.
inline void setCabinetLevel(CabinetCoefficients& c, double level)
{
    c.reflectionGain = level * c.reflectionGainFactor * 0.25;
}

struct CabinetState {
    double reflection = 0.0, allpass = 0.0;
    BiquadState lowPass, first, second;
    double res1 = 0.0, res2 = 0.0;
};

// One sample through the cabinet; writes x into the line but leaves its position (the
// engine moves it after the sample). [audio-thread, no-alloc]
QB_AMP_BLOCK double cabinetStage(double x, const CabinetCoefficients& c, CabinetState& s, DelayLine& line)
{
    double* d = line.data.data();
    d[line.position] = x;
    const double t1 = d[(line.position + c.delay1) & line.mask];
    const double t2 = d[(line.position + c.delay2) & line.mask];
    const double u = clipFlat((t1 + t2) * c.reflectionGain * 0.5);
    const double r = clip((u - s.reflection) * c.reflection + s.reflection);
    const double a = clip((s.allpass - r) * c.allpass + s.reflection);
    s.reflection = r;
    s.allpass = a;
    double y = clip((c.direct * x + a) * 2.0);
    y = cabinetBiquad(y, c.lowPass, s.lowPass);
    y = cabinetBiquad(y, c.first, s.first);
    y = cabinetBiquad(y, c.second, s.second);
    y = clip(y - (s.res1 * c.damping + s.res2 * 0.5) * 2.0);
    s.res1 = clip(y * c.resonance + s.res1);
    s.res2 = clip(s.res1 * c.resonance + s.res2);
    return y;
}

inline void advanceDelayLine(DelayLine& line)
{
    line.position = (line.position - 1) & line.mask;
}

// The cabinet stage as an engine runs it: one sample through it, the line moved on and the
// dither d added to the stage's states. [audio-thread, no-alloc]
inline double runCabinet(double x, const CabinetCoefficients& c, CabinetState& s, DelayLine& line, double d)
{
    const double y = cabinetStage(x, c, s, line);
    advanceDelayLine(line);
    addDither(d, s.reflection, s.allpass, s.lowPass.y1, s.lowPass.y2, s.first.y1, s.first.y2, s.second.y1,
        s.second.y2, s.res1, s.res2);
    return y;
}

// The power stage of the engines: clip(x drive) through the cabinet, then the model's
// output gain and the device's 16. [audio-thread, no-alloc]
inline double cabinetOutput(double x, double drive, double outputGain, const CabinetCoefficients& c,
    CabinetState& s, DelayLine& line, double d)
{
    return clip(runCabinet(clip(x * drive), c, s, line, d) * outputGain * 16.0);
}

} // namespace qb::ampsim
