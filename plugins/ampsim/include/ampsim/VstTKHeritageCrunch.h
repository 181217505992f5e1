#pragma once
// The CRUNCH amp model: a cathode-follower style first valve, a gain network that follows
// the TYPE switch ("Normal" or "Bright"), a grid-current shaper, the tone stack, a presence
// feedback loop around push-pull output valves whose bias follows a supply-sag state, a
// high-pass integrator, an envelope stage, the output level and the cabinet. It has the
// frame of the LEAD engine (a mono model of left + right on both outputs, a smoothed bypass
// crossfade, four level meters) but runs at the sample rate and has no MASTER control.

#include <array>
#include <cmath>
#include <cstdint>

#include "ampsim/AmpBlocks.h"
#include "ampsim/AmpCabinet.h"
#include "ampsim/AmpDesigns.h"
#include "ampsim/AmpEngineFrame.h"
#include "ampsim/Smoother.h"

namespace qb::ampsim {

// The gain network behind the first valve: section 1 a plain gain ("Normal") or a shelf
// ("Bright"), section 2 a one-pole with zero, and the grid-current shaper's two corners
// that move with the GAIN pot.
struct CrunchGainNetwork {
    SectionCoefficients section1, section2;
    double shaperK1 = 0.0, shaperK2 = 0.0;
};
// GAIN 0..100 (tapered, then held to 1e-6..0.999).
CrunchGainNetwork designCrunchGainNetwork(double fs, bool bright, int32_t gain);

// The presence loop: the mix gains, the loop's low-pass coefficient and the output valves'
// k, each held to -1..1. position is PRESENCE/100; below 1e-6 it counts as 1e-6.
struct CrunchPresence {
    double presenceGain = 0.0, feedbackGain = 0.0, coefficient = 0.0, valveK = 0.0;
};
CrunchPresence designCrunchPresence(double fs, double position);

// The triode after the gain network, whose bias shifts with grid current.
struct CrunchShaperCoefficients {
    double g = 0.0, m = 0.0, k1 = 0.0, k2 = 0.0, p = 0.0, o = 0.0;
    WaveshaperTable table;
};

inline double crunchShaper(double x, const CrunchShaperCoefficients& c, double& s)
{
    const double b = clip((x - s) / 2.0);
    const double y = clip(c.o - gridCurve(triodeGrid(b, c.g, c.p), c.table));
    s = clip(b * c.k1 + s + 2.0 * c.k2 * clamp01(b + c.m));
    return y;
}

// Push-pull output valves with unequal halves whose bias follows the supply sag.
struct CrunchPushPullCoefficients {
    double gA = 0.0, gB = 0.0, m = 0.0, qA = 0.0, qB = 0.0, k = 0.0, pA = 0.0, pB = 0.0;
    double sag = 0.0; // bias shift per unit of sag state
    WaveshaperTable table;
};

struct CrunchPushPullOutput {
    double out = 0.0; // the valves' output
    double current = 0.0; // the supply current the sag state follows
};

// sag: the sag state before its update.
inline CrunchPushPullOutput crunchPushPull(
    double x, double sag, const CrunchPushPullCoefficients& c, PushPullState& s)
{
    const double e = c.sag * sag;
    const double a = clip((s.a + x) * -0.5);
    const double gridA = clip(clip((a * (2.0 * c.gA) + e + c.pA) * 256.0) * 0.25);
    s.a = clip((clamp01((a + c.m) * c.qA) + a) * c.k + s.a);
    const double yA = clip(-1.0 - gridCurve(gridA, c.table));
    const double b = clip((x - s.b) / 2.0);
    const double gridB = clip(clip((b * (2.0 * c.gB) + e + c.pB) * 256.0) * 0.25);
    s.b = clip((clamp01((b + c.m) * c.qB) + b) * c.k + s.b);
    const double yB = clip(-1.0 - gridCurve(gridB, c.table));
    return { clip(yB - yA), clip((yB + yA) * 0.25) };
}

// The envelope stage after the output valves: a level follower that rides the gain, then a
// one-pole with zero (gain 0.25 at 0 Hz).
struct EnvelopeStageCoefficients {
    double e[8] = {};
};
struct EnvelopeStageState {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
};

inline double envelopeStage(double y, const EnvelopeStageCoefficients& c, EnvelopeStageState& s)
{
    const double m = clip(s.s0 + c.e[0] * (y - s.s0));
    s.s0 = m;
    const double o = clip((y - m) * c.e[1] + y);
    const double r = clip(std::fabs(o * c.e[4]) + c.e[3]) * s.s1;
    double t = clip(std::fabs(r) + c.e[2]);
    s.s1 = t;
    t = clip(t * o);
    const double z = clip((t * c.e[5] + s.s2 * c.e[6]) * 16.0 + s.s3 * c.e[7]);
    s.s2 = t;
    s.s3 = z;
    return z;
}

// The controls, the rate change, the block operations, the bypass and the meters are the
// frame's (AmpEngineFrame.h), with its threads.
class VstTKHeritageCrunch : public AmpEngineFrame<VstTKHeritageCrunch> {
public:
    enum Control : int32_t {
        kType, // 0 Normal, else Bright
        kGain, // 0..100
        kTreble, // 0..100
        kMiddle, // 0..100
        kBass, // 0..100
        kPresence, // 0..100
        kOutput, // 0..127
        kCabinet, // 0 none, 1..10
        kCabinetLevel, // reflection level
        kCabinetVariant, // 0..1
        kInputLevel, // 40..88 = -24..+24 dB, 64 = 0 dB; read at the next setSampleRate
        kOutputLevel, // 0.5 dB steps around 64; read at the next setSampleRate
        kControlCount
    };

    // Initialised for 44100 Hz with the construction controls (Normal, 50, 50, 50, 50, 0,
    // 64, cabinet 4, level 2, variant 0, 64, 64). Throws std::bad_alloc like any allocation.
    VstTKHeritageCrunch();
    virtual ~VstTKHeritageCrunch();

    const CabinetCoefficients& cabinet() const { return coefficients_.cabinet; }

private:
    friend class AmpEngineFrame<VstTKHeritageCrunch>;

    // The gliding coefficients: bypass, output, the two gain sections {x, x + y, z - 1}, the
    // tone stack's k0..k7 and k9, and the presence gains.
    enum Smoothed : int32_t {
        kBypass = kBypassSmoother,
        kOutputGain,
        kSection1,
        kSection2 = kSection1 + 3,
        kTone = kSection2 + 3,
        kPresenceGain = kTone + 9,
        kFeedbackGain,
        kSmoothedCount
    };

    struct Coefficients {
        double inputGain = 0.0, outputGain = 0.0;
        TubeStageCoefficients valve;
        CrunchShaperCoefficients shaper;
        double tone8 = 0.0;
        double highPass = 0.0;
        CrunchPushPullCoefficients outputValves;
        double sag = 0.0;
        double presence = 0.0; // feedback loop coefficient
        HighPassIntegratorCoefficients integrator;
        EnvelopeStageCoefficients envelope;
        CabinetCoefficients cabinet;
    };

    struct State {
        double valve = 0.0, valveOut = 0.0; // the valve's one sample of delay
        double section1 = 0.0, section2 = 0.0;
        double shaper = 0.0, shaperOut = 0.0; // the shaper's one sample of delay
        ToneStackState tone;
        double highPass = 0.0;
        PushPullState outputValves;
        double sag = 0.0, feedback = 0.0, integrator = 0.0;
        EnvelopeStageState envelope;
        CabinetState cabinet;
    };

    void restart();
    void updateParameter(int32_t index);
    double model(double x);

    Coefficients coefficients_;
    SmootherBank<kSmoothedCount> smoothers_;
    std::array<int16_t, kControlCount> controls_;
    State state_;
    DelayLine line_;
    double longestDelay_; // seconds, of every cabinet record
};

} // namespace qb::ampsim
