/*
 * Models a crunch amp, one sample per model() call: input valve, gain network, shaper, tone stack,
 * a push-pull output stage inside a presence feedback loop, an envelope stage and the cabinet.
 * updateParameter() redesigns the part a control belongs to, sending some values through
 * setTarget() and writing others straight into coefficients_. restart() clears the state and fills
 * in starting values for the shaper and output valves, parts of which the gain and presence
 * controls then replace, so those controls must be applied after it.
 */
#include "ampsim/VstTKHeritageCrunch.h"

#include <algorithm>
#include <cmath>

#include "ampsim/AmpTables.h"

namespace qb::ampsim {

namespace {

// The model's parts (ohms, farads, Hz, dB) as its tables hold them: single-precision
// values, widened where a design reads them.
constexpr TubeStageSpec kCrunchValve { 0.6f, -0.052f, 0.7764656f, -2.17f };
constexpr ToneStackParts kCrunchToneStack { 250000, 25000, 1000000, 1, 1, 0, 2.5e-10f, 1.54e-8f, 2e-8f, 56000,
    0, 1, 32 };

constexpr int16_t kConstruction[VstTKHeritageCrunch::kControlCount]
    = { 0, 50, 50, 50, 50, 0, 64, 4, 2, 0, 64, 64 };

// 2 pi' and the network's 20 nF, as single-precision constants.
constexpr double kTwoPiF = 6.2831854820251465;
constexpr double kNetworkCap = 1.999999987845058e-8;

// The shaper: gain 41.4 at bias -0.204 of curve T1, corners 10 and 20 Hz (moved later by
// the gain network).
CrunchShaperCoefficients designCrunchShaper(double fs)
{
    const double bias = -0.204f;
    const WaveshaperTable table = ampCurve(AmpCurve::kT1);
    const OperatingPoint op = tableOperatingPoint(table, bias);
    // Divides the wanted gain by the curve's slope at the bias point, so that a small signal sees
    // 41.4 there.
    const double b = 41.4f / op.slope;
    CrunchShaperCoefficients c;
    c.g = b / 256.0;
    c.m = bias * 0.5 / b;
    c.k1 = 2.0 * matchedOnePole(fs, 10.0);
    c.k2 = std::max(matchedOnePole(fs, 20.0) - matchedOnePole(fs, 10.0), 0.0);
    c.p = double(op.index - table.centre) / 32768.0;
    c.o = table.values[op.index] / 32768.0;
    c.table = table;
    return c;
}

CrunchPushPullCoefficients designCrunchPushPull(double fs)
{
    const double gain = 173.3f;
    CrunchPushPullCoefficients c;
    c.gB = gain / 256.0;
    c.gA = 1.028f * gain / 256.0;
    c.m = -0.00577f * 0.5;
    c.qB = 0.58f;
    c.qA = 0.22f;
    c.k = 2.0 * matchedOnePole(fs, 3.4f);
    c.pA = c.pB = 0.086f / 256.0;
    c.sag = 0.92f / 256.0;
    c.table = ampCurve(AmpCurve::kC3);
    return c;
}

// {attack 20.023 Hz, depth -30 dB, release 120 Hz, 1.0, output 0.015625, shift 0}.
EnvelopeStageCoefficients designEnvelopeStage(double fs)
{
    const double a = matchedOnePole(fs, 20.023f);
    const double b = std::pow(10.0, -30.0 / 20.0) - 1.0;
    const double c = matchedOnePole(fs, 120.0);
    // With b at about -0.968, f stays above 0.03 for a in 0..1, which keeps the divisions below
    // finite.
    const double f = (1.0 - a) * b + 1.0;
    EnvelopeStageCoefficients e;
    e.e[0] = a;
    e.e[1] = b;
    e.e[2] = c;
    e.e[3] = c - 1.0;
    e.e[4] = std::min(1.0 * c, 1.0 - c);
    e.e[5] = 0.015625 / f;
    e.e[6] = -0.015625 * (1.0 - a) / f;
    e.e[7] = (b + 1.0) * (1.0 - a) / f;
    return e;
}

} // namespace

CrunchGainNetwork designCrunchGainNetwork(double fs, bool bright, int32_t gain)
{
    const double p0 = potTaper(gain / 100.0, 0);
    // Both ends need the limit: p = 1 would make e, and so the divisor g, zero, and p = 0 would
    // make u zero, by which w is divided. The flag below remembers a true zero so that the gain
    // can still shut off fully.
    const double p = std::clamp(p0, 1e-6, 0.999);
    const bool closed = p0 < 1e-6;
    const double c = p * 1000000.0;
    const double e = (1.0 - p) * 1000000.0;
    const double l = e + 21700.0;
    const double d = (c + 270000.0) * 21700.0 + c * 270000.0;
    const double f = ((c + 270000.0) * e + d) * 3.525600186549127e-5;
    const double g = e * 6.780000431075096e-21 * 520000.0 * d;
    double h = (((c + 21700.0) * 520000.0 + d) * (e * 1.000000013351432e-10) + f) / g;
    const double m = (l + 270000.0 + 520000.0) * c + l * 790000.0;
    double r = c * 520000.0;
    double t = 1.0;
    CrunchGainNetwork out;
    if (bright) {
        const double u = r * e * 1.000000013351432e-10 / g;
        // The discriminant stays positive over the pot range; the hold only keeps rounding
        // from turning a double root into NaN.
        const double o = (h - std::sqrt(std::max(0.0, h * h - 4.0 * m / g))) / 2.0;
        // The two roots add up to h, so this leaves the larger one for the second section, while
        // o, the smaller, goes to the first.
        h -= o;
        const double v = closed ? 0.0 : u / h;
        const double w = r / g / u / o;
        const double a = w > 1.0 ? w * v : v;
        // Splits the overall gain v between b for the first section and t for the second, so that
        // b * t stays v. With w = 4 and v = 0.1, a is 0.4, b is 0.25 and t is 0.4.
        const double b = a < 0.009999999776482582 ? v / 0.009999999776482582 : (w > 1.0 ? 1.0 / w : 1.0);
        t = std::max(a, 0.009999999776482582);
        out.section1 = designShelfFromCorners(fs, o, w, b);
    } else {
        h = m / f;
        r = closed ? 0.0 : r / m;
        // The same kind of split, with r * t unchanged. A gain of 0.05 becomes r = 0.1 and t =
        // 0.5; 0.0005 would put t at 0.005, so t is held at 0.01 and r becomes 0.05.
        if (r < 0.10000000149011612) {
            t = r / 0.10000000149011612;
            if (t < 0.009999999776482582) {
                r /= 0.009999999776482582;
                t = 0.009999999776482582;
            } else {
                r = 0.10000000149011612;
            }
        }
        // A plain gain: with y and z at zero the section keeps no memory.
        out.section1 = { r, 0.0, 0.0 };
    }
    out.section2 = designOnePoleWithZero(fs, h, t);
    const double f1 = 1.0 / ((c * 790000.0 / (c + 790000.0) + l) * kTwoPiF * kNetworkCap);
    // The smaller parallel resistance puts f2 above f1, and the shaper takes the difference of
    // their coefficients. With p = 0.5 the corners are about 9.6 and 11.4 Hz.
    const double f2 = 1.0 / ((c * 273969.46875 / (c + 273969.46875) + l) * kTwoPiF * kNetworkCap);
    out.shaperK1 = 2.0 * matchedOnePole(fs, f1);
    out.shaperK2 = std::max(matchedOnePole(fs, f2) - matchedOnePole(fs, f1), 0.0);
    return out;
}

CrunchPresence designCrunchPresence(double fs, double position)
{
    // At 0 both d and the reused c would be zero, and the corners below divide by them.
    double b = std::max(position, 1e-6);
    double c = (1.0 - b) * 5000.0;
    b *= 5000.0;
    const double d = (c + 84000.0) * (b * 9.000000034120603e-8);
    // Here c turns from a resistance into a divisor, so d must be worked out first. At position
    // 0.5, d is about 19.46 and c about 33.86, so d / c is 0.575; at position 1 it reaches 1.
    c = c * 2.3039999632601393e-6 * b + d;
    const SectionCoefficients s
        = designShelfFromCorners(fs, 217000.0 / c, 89000.0 / d / (217000.0 / c), d / c);
    const double b0 = s.x, b1 = s.y, a1 = s.z;
    const double g = -(a1 * b0 + b1) / (b1 + b0);
    CrunchPresence out;
    out.presenceGain = clip(b0);
    out.feedbackGain = clip(16.0 * g / 259.5);
    out.coefficient = clip((b1 + b0) / b0);
    // Replaces the k that designCrunchPushPull() sets from the same 3.4 Hz; a larger g moves the
    // corner up.
    out.valveK = clip(2.0 * matchedOnePole(fs, (g + 1.0) * 3.4f));
    return out;
}

VstTKHeritageCrunch::VstTKHeritageCrunch()
    : longestDelay_(maxCabinetDelaySeconds(cabinetRecords(), kCabinetRecordCount))
{
    start(kConstruction);
}

VstTKHeritageCrunch::~VstTKHeritageCrunch() = default;

void VstTKHeritageCrunch::restart()
{
    const double fs = sampleRate();
    state_ = State();
    line_.allocate(fs, longestDelay_);
    Coefficients& c = coefficients_;
    c.inputGain = modelInputGain(controls_[kInputLevel]);
    c.outputGain = modelOutputGain(controls_[kOutputLevel]);
    c.valve = designTubeStage(fs, kCrunchValve, ampCurve(AmpCurve::kC1));
    c.highPass = trapezoidOnePole(fs, 3.4047601222991943);
    c.sag = matchedOnePole(fs, 5.013500213623047);
    c.integrator = designHighPassIntegrator(fs, 5.002999782562256, 0.5);
    c.cabinet.allpass = allpassCoefficient(fs, 100.0);
    c.shaper = designCrunchShaper(fs);
    c.outputValves = designCrunchPushPull(fs);
    c.envelope = designEnvelopeStage(fs);
}

void VstTKHeritageCrunch::updateParameter(int32_t index)
{
    if (updateCabinet(index, coefficients_.cabinet))
        return;
    const double fs = sampleRate();
    const auto percent = [this](int32_t i) { return controls_[size_t(i)] / 100.0; };
    switch (index) {
    case kType:
    case kGain: {
        // Type and gain share one redesign, since the type picks the branch through which the gain
        // is worked out.
        const CrunchGainNetwork g = designCrunchGainNetwork(fs, controls_[kType] != 0, controls_[kGain]);
        setSectionTargets(kSection1, g.section1);
        setSectionTargets(kSection2, g.section2);
        coefficients_.shaper.k1 = g.shaperK1;
        coefficients_.shaper.k2 = g.shaperK2;
        break;
    }
    case kTreble:
    case kMiddle:
    case kBass:
        setToneStackTargets(kTone,
            toneStackCoefficients(
                designToneStack(fs, kCrunchToneStack, percent(kBass), percent(kMiddle), percent(kTreble)),
                64.0),
            coefficients_.tone8);
        break;
    case kPresence: {
        const CrunchPresence p = designCrunchPresence(fs, percent(kPresence));
        setTarget(kPresenceGain, p.presenceGain);
        setTarget(kFeedbackGain, p.feedbackGain);
        coefficients_.presence = p.coefficient;
        coefficients_.outputValves.k = p.valveK;
        break;
    }
    case kOutput:
        setTarget(kOutputGain, outputKnobGain(controls_[kOutput]));
        break;
    default:
        break;
    }
}

double VstTKHeritageCrunch::model(double x)
{
    const double d = dither();
    const Coefficients& c = coefficients_;
    State& s = state_;
    const double in = clip((d + x) * c.inputGain * 16.0);
    // The previous output moves on while the new one is stored, so the gain network runs one
    // sample behind the valve; the tone stack follows the shaper in the same way.
    const double valve = s.valveOut;
    s.valveOut = tubeStage(in, c.valve, false, s.valve);
    const double g = section(kSection2, section(kSection1, valve, s.section1), s.section2);
    const double shaped = s.shaperOut;
    s.shaperOut = crunchShaper(g, c.shaper, s.shaper);
    const double v = dcBlock(toneStackOf(kTone, c.tone8, shaped, s.tone), c.highPass, s.highPass);
    // The feedback comes from earlier calls, as this sample's output does not exist yet.
    // s.feedback and s.sag may therefore be updated only after the push-pull stage has used them.
    const double m = clip(s.feedback * current(kFeedbackGain) / 16.0 + v * current(kPresenceGain));
    const CrunchPushPullOutput o = crunchPushPull(m, s.sag, c.outputValves, s.outputValves);
    s.sag = clip((o.current - s.sag) * c.sag + s.sag + d);
    s.feedback = clip((o.out - s.feedback) * c.presence + s.feedback + d);
    const double y = highPassIntegrator(o.out, c.integrator, s.integrator);
    const double z = envelopeStage(y, c.envelope, s.envelope);
    addDither(d, s.valve, s.section1, s.section2, s.shaper, s.tone.u1, s.tone.u2, s.tone.v, s.tone.w,
        s.highPass, s.outputValves.a, s.outputValves.b, s.integrator, s.envelope.s0, s.envelope.s1,
        s.envelope.s2, s.envelope.s3);
    return cabinetOutput(z, current(kOutputGain) * 2.0, c.outputGain, c.cabinet, s.cabinet, line_, d);
}

} // namespace qb::ampsim
