/*
 * Models a clean amp with distortion, chorus and cabinet, one sample per model() call. Control
 * changes arrive in updateParameter(), where design functions turn knob values into coefficients;
 * those given to setTarget() are read back through current(), the others are written to
 * coefficients_ at once. The signal runs through input high-pass, shelf, distortion crossfade,
 * tone stack, volume network, limiter and cabinet, and the chorus is mixed in last. restart()
 * clears the state and redoes the designs no control feeds, so after a rate change the
 * control-driven ones must be applied again through updateParameter().
 */
#include "ampsim/VstTKHeritageClean.h"

#include <algorithm>
#include <cmath>

#include "ampsim/AmpTables.h"

namespace qb::ampsim {

namespace {

// The model's parts (ohms, farads, Hz) as its tables hold them: single-precision values,
// widened where a design reads them.
constexpr ToneStackParts kCleanToneStack { 250000, 10000, 250000, 1, 1, 0, 1.5e-10f, 8.2e-8f, 4.7e-8f, 100000,
    7800, 0, 128 };

// The distortion rows: pre-gain, shelf Hz, shelf dB, low-pass Hz, threshold, K, N / K, c7,
// c8.
constexpr float kDistortionRows[5][9] = {
    { 1, 3.12f, -5.6f, 26000, 0.2f, 7, 1, 0.07f, 0.14f },
    { 2.8f, 75, -6, 12000, 0.25f, 13, 1, 0.19f, 0.08f },
    { 8, 150, -9, 5500, 0.3f, 24, 1, 0.31f, 0.08f },
    { 20, 300, -11, 3200, 0.35f, 50, 0.8f, 0.63f, 0.08f },
    { 50, 550, -13, 2600, 0.5f, 100, 0.7f, 0.9f, 0.08f },
};

// Cabinet 11, variants 0 and 1: the model's own records.
constexpr CabinetRecord kOwnCabinets[2] = {
    { 4000, 1.5f, 1.0f, 120, 0.7f, { 0, 1, 2, 1, 1500, 0, 0.5f, 1.15f, 3500, 0, 1.1f },
        { 1, 4, 0, 0, 7800, -3.5f, 5.0f, 1, 1000, 0, 1 }, 2.3f, 5.0f, 150, 1.0f, 0.5f },
    { 1400, 0.5f, 1.4f, 125, 0.55f, { 1, 5, 0, 0, 3700, 12, 7, 1, 1000, 0, 1 },
        { 1, 5, 0, 0, 8500, 12, 3, 1, 1000, 0, 1 }, 2.3f, 5.0f, 150, 1.0f, 0.5f },
};

constexpr int16_t kConstruction[VstTKHeritageClean::kControlCount]
    = { 50, 0, 50, 50, 50, 0, 64, 0, kChorusCho, 75, 50, 8, 2, 0, 64, 64 };

// Sets where the chorus oscillator turns. With direction at -0.5, chorus() forms 0.591 *
// oscillator + 0.409, which crosses zero near -0.69; the other direction mirrors this near +0.69.
constexpr double kOscillatorFeedback = -0.4090000092983246;

// cos(pi a / 2) for a in 0..1, as the model approximates it.
double blendCurve(double a)
{
    // Gives 1 at a = 0, about 0.7071 at 0.5 and 0 at 1; the clamp takes off rounding residue past
    // either end.
    return clamp01(
        (((0.1748141612136216 * a + 0.08979674579885533) * a - 1.269047025568309) * a + 0.004436118555832816)
            * a
        + 1.0);
}

int32_t chorusMode(int32_t chorus)
{
    return std::clamp(chorus, int32_t(kChorusCho), int32_t(kChorusVib));
}

} // namespace

CleanDistortion designCleanDistortion(double fs, int32_t distortion)
{
    const int32_t amount = std::clamp(distortion, 0, 100);
    // Spreads 0..100 over the four gaps between the five rows. A distortion of 60 gives s = 2.4,
    // so i = 2 and phi = 0.4, and the pre-gain becomes 0.6 * 8 + 0.4 * 20 = 12.8. At 100, i is 4
    // and both references name the last row.
    const double s = amount / 100.0 * 4.0;
    const int32_t i = int32_t(s);
    const double phi = s - i;
    const float(&a)[9] = kDistortionRows[i];
    const float(&b)[9] = kDistortionRows[std::min(i + 1, 4)];
    const auto row = [&](int32_t c) { return (1.0 - phi) * a[c] + phi * b[c]; };
    CleanDistortion d;
    // Held at 1/256 of its value, so 12.8 is stored as 0.05; model() multiplies by 256 again.
    d.preGain = row(0) / 256.0;
    d.shelf = designFirstOrderShelf(fs, row(1), row(2), 0);
    // Interpolated by ratio, not by difference: 5500 and 3200 Hz at phi = 0.4 give about 4430 Hz,
    // where a straight line would give 4580.
    d.lowPass = designCorrectedLowPass(fs, a[3] * std::pow(double(b[3]) / double(a[3]), phi));
    d.threshold = row(4);
    const double k = row(5);
    const double n = k * row(6);
    d.drive = n / 256.0;
    d.feedback = -row(7) / n;
    d.bias = 1.0 / k;
    // Works out to (K - 1) / 99, so K = 100 gives 1 and K = 7 about 0.06.
    d.shape = (1.0 - d.bias) / d.bias / 99.0;
    d.output = k * row(8) * 0.0625;
    // Weighs g - l in model(): 0 passes the plain signal g, -1 replaces it with the distortion
    // output l.
    d.crossfade = amount > 0 ? -1.0 : 0.0;
    return d;
}

CleanMix designCleanMix(int32_t blend, int32_t chorus, int32_t outputLevel)
{
    const double g = dbStepGain(int16_t((outputLevel - 64) * 2));
    if (chorusMode(chorus) == kChorusOff)
        return { g * 0.5, 0.0 };
    // Runs from 30 at blend 0 to 100 at blend 100. A blend of 50 gives 65, so the curve is read at
    // 0.325 for dry and 0.675 for wet; at 100 both are read at 0.5 and the gains are equal.
    const double w = std::trunc(blend * 0.7 + 30.0);
    return { g * 0.5 * blendCurve(w / 200.0), g * 0.5 * blendCurve((200.0 - w) / 200.0) };
}

CleanModulation designCleanModulation(double fs, int32_t chorus, int32_t speed, int32_t depth)
{
    // The tap position is squared in chorus(), so scaling it by the square root of the rate keeps
    // the delay constant in time. At 88200 Hz rho is about 1.414 and the squared tap doubles.
    const double rho = std::sqrt(fs / 44100.0);
    CleanModulation m;
    if (chorusMode(chorus) != kChorusVib) {
        m.rate = 2.0 * (3900.0 / 223900.0) / (fs * 0.009334229530263008);
        m.smoothing = matchedOnePole(fs, 154.0);
        m.offset = rho * 0.255000002682209;
        m.depth = -0.17500000447034836 * rho;
        return m;
    }
    const double sigma = potTaper(speed / 100.0, 0);
    const double q = sigma * 100000.0 + 10000.0 + 3900.0;
    m.rate = 2.0 * q
        / ((q + 220000.0) * fs * ((1.0 - sigma) * 100000.0 + q * 220000.0 / (q + 220000.0))
            * 8.199999967928306e-8);
    m.smoothing = matchedOnePole(fs, 1.590000033378601);
    const double r = depth / 100.0;
    // Equals 0.43 - 0.175 * r before the rate scaling, so with the oscillator at -1 the tap target
    // is 0.43 at every depth. At r = 1 offset and depth match the fixed ones above.
    m.offset = rho * ((2.0 - r) * 0.215 + r * 0.04);
    m.depth = -0.17500000447034836 * rho * r;
    return m;
}

int32_t cleanChorusBaseDelay(double fs)
{
    return int32_t(fs * 0.0025599999353289604 + 0.5);
}

const CabinetRecord& cleanCabinetRecord(int32_t cabinet, int32_t variant)
{
    // Only variants 0 and 1 have records of their own; from cabinet 11 up, other variants fall
    // through to the shared table.
    if (cabinet >= 11 && variant >= 0 && variant <= 1)
        return kOwnCabinets[variant];
    return cabinetRecords()[cabinetRecordIndex(cabinet, variant)];
}

VstTKHeritageClean::VstTKHeritageClean()
    : longestDelay_(std::max(maxCabinetDelaySeconds(cabinetRecords(), kCabinetRecordCount),
        maxCabinetDelaySeconds(kOwnCabinets, 2)))
{
    // Sized once here, as restart() only clears this line.
    chorusLine_.allocateSize(kChorusLineSize);
    start(kConstruction);
}

VstTKHeritageClean::~VstTKHeritageClean() = default;

void VstTKHeritageClean::restart()
{
    const double fs = sampleRate();
    state_ = State();
    line_.allocate(fs, longestDelay_);
    chorusLine_.clear();
    Coefficients& c = coefficients_;
    c.baseDelay = cleanChorusBaseDelay(fs);
    c.integrator = designHighPassIntegrator(fs, 8.496600151062012, 0.6700000166893005);
    c.distortionFeedback = matchedOnePole(fs, 7.503375053405762);
    c.distortionLowPass = designCorrectedLowPass(fs, 18010.80078125);
    c.postLowPass = designCorrectedLowPass(fs, 5892.919921875);
    c.highPass = trapezoidOnePole(fs, 4.004199981689453);
    c.limiterHighPass = trapezoidOnePole(fs, 18.0);
    c.cabinet.allpass = allpassCoefficient(fs, 100.0);
    c.oscillatorSmoothing = matchedOnePole(fs, 9.979999542236328);
    c.wetLowPass = designBiquadByNumber(7, fs, 7900.0, 0.0, 0.8999999761581421, 1.0, 1);
    c.wetLowPass.b2 = c.wetLowPass.b0;
    c.wetHighPass = trapezoidOnePole(fs, 30.0);
    c.inputGain = modelInputGain(controls_[kInputLevel]);
}

void VstTKHeritageClean::updateParameter(int32_t index)
{
    if (updateCabinet(index, coefficients_.cabinet))
        return;
    const double fs = sampleRate();
    const auto percent = [this](int32_t i) { return controls_[size_t(i)] / 100.0; };
    switch (index) {
    case kVolume:
    case kPresence:
        updateVolume();
        break;
    case kDistortion:
        coefficients_.distortion = designCleanDistortion(fs, controls_[kDistortion]);
        setTarget(kPreGain, coefficients_.distortion.preGain);
        setTarget(kCrossfade, coefficients_.distortion.crossfade);
        break;
    case kTreble:
    case kMiddle:
    case kBass:
        setToneStackTargets(kTone,
            toneStackCoefficients(
                designToneStack(fs, kCleanToneStack, percent(kBass), percent(kMiddle), percent(kTreble)),
                256.0),
            coefficients_.tone8);
        break;
    case kOutput:
        setTarget(kOutputGain, outputKnobGain(controls_[kOutput]));
        break;
    case kBlend:
    case kOutputLevel:
        updateMix();
        break;
    case kChorus:
        updateMix();
        updateModulation();
        break;
    case kSpeed:
    case kDepth:
        // The other modes use fixed modulation values and ignore both knobs; a later change of
        // mode picks up their settings through the kChorus case.
        if (chorusMode(controls_[kChorus]) == kChorusVib)
            updateModulation();
        break;
    case kInputLevel:
        coefficients_.inputGain = modelInputGain(controls_[kInputLevel]);
        break;
    default:
        break;
    }
}

void VstTKHeritageClean::updateVolume()
{
    const double v = potTaper(controls_[kVolume] / 100.0, 1);
    const double p = potTaper(controls_[kPresence] / 100.0, 1);
    // Keeps g and h above zero, as g / h below would otherwise be zero over zero; the gain target
    // still becomes a true 0 under the same limit. With both tapers at 1, g is 500000, h 23.5 and
    // big 25.85, a gain of about 0.909.
    const double d = std::max(v, 1e-6);
    const double e = (1.0 - d) * 1000000.0 + 100000.0;
    const double f = (1.0 - p) * 1000000.0;
    const double g = 1000000.0 * (d * 1000000.0) / (d * 1000000.0 + 1000000.0);
    const double h = (e + f) * g * 4.7e-10f;
    const double l = g + e + 50000.0;
    const double big = ((e + f) * (g + 50000.0) + e * f) * 4.7e-10f;
    setTarget(kVolumeGain, v < 1e-6 ? 0.0 : h / big);
    setSectionTargets(
        kVolumeSection, designShelfFromCorners(sampleRate(), l / big, (g / h) / (l / big), 1.0));
}

void VstTKHeritageClean::updateMix()
{
    const CleanMix mix = designCleanMix(controls_[kBlend], controls_[kChorus], controls_[kOutputLevel]);
    setTarget(kDryGain, mix.dry);
    setTarget(kWetGain, mix.wet);
}

void VstTKHeritageClean::updateModulation()
{
    const CleanModulation m
        = designCleanModulation(sampleRate(), controls_[kChorus], controls_[kSpeed], controls_[kDepth]);
    setTarget(kChorusRate, m.rate);
    setTarget(kModulationSmoothing, m.smoothing);
    setTarget(kModulationOffset, m.offset);
    setTarget(kModulationDepth, m.depth);
}

double VstTKHeritageClean::distortionStage(double h)
{
    const CleanDistortion& c = coefficients_.distortion;
    State& s = state_;
    // Stays at zero until h rises above 1 / K, so only positive peaks feed the bias that the next
    // line follows slowly.
    const double bias = clamp01((h - c.bias) * c.threshold);
    s.feedback = clip(s.feedback + (bias - s.feedback) * coefficients_.distortionFeedback);
    double u = clip(h - s.feedback * (1.0 + h));
    const double e = u;
    double f = clip(u * c.drive * 256.0);
    f = clip(f - std::copysign(f * f / 2.0, f));
    u = clip(u + f * c.feedback);
    u *= c.shape;
    // Maps the magnitude 0..1 onto -1..1 for the curve lookup. The sign dropped here comes back
    // through e, which the curve value multiplies as a level-dependent gain.
    const double k = clip((std::fabs(u) - 0.5) * 2.0);
    const double l = clip(waveshape(k, cleanGainCurve()) * e);
    return correctedLowPass(clip(l * c.output * 16.0), coefficients_.distortionLowPass, s.distortionLowPass);
}

double VstTKHeritageClean::chorus(double b)
{
    const Coefficients& c = coefficients_;
    State& s = state_;
    const double g = clamp01(s.oscillator * current(kModulationDepth) + current(kModulationOffset));
    s.tapPosition = clip(s.tapPosition + (g - s.tapPosition) * current(kModulationSmoothing));
    const double f = clip(s.oscillator + (s.oscillator + 2.0 * s.direction) * kOscillatorFeedback);
    s.trigger = clip(s.trigger + (f - s.trigger) * c.oscillatorSmoothing);
    // The ramp reverses when the smoothed trigger changes sign, so the oscillator traces a
    // triangle and overshoots its turning points a little while the trigger catches up.
    s.direction = s.trigger >= 0.0 ? -0.5 : 0.5;
    s.oscillator = clip(s.oscillator + s.direction * current(kChorusRate));
    // The tap: at most the line's length plus the base delay behind the write point, read
    // through the ring's mask.
    const double h = s.tapPosition * s.tapPosition * double(kChorusLineSize);
    const int32_t whole = int32_t(h);
    s.tap = whole + c.baseDelay + 1;
    DelayLine& line = chorusLine_;
    line.data[size_t(line.position)] = b;
    // The fraction of h blends two neighbouring samples. With h = 10.25 and a base delay of 113,
    // offsets 123 and 124 are read and weighted 0.75 and 0.25.
    const double t0 = line.data[size_t((line.position + whole + c.baseDelay) & line.mask)];
    const double t1 = line.data[size_t((line.position + whole + c.baseDelay + 1) & line.mask)];
    advanceDelayLine(line);
    const double wet = scaledBiquad(t0 + (t1 - t0) * (h - whole), c.wetLowPass, s.wetLowPass, 2.0);
    return dcBlock(wet, c.wetHighPass, s.wetHighPass);
}

double VstTKHeritageClean::model(double x)
{
    const double d = dither();
    const Coefficients& c = coefficients_;
    State& s = state_;
    double y = highPassIntegrator(clip(x * c.inputGain * 16.0), c.integrator, s.integrator);
    y = shelfStage(y, c.distortion.shelf, s.shelf);
    y = softClip(clip(y * current(kPreGain) * 256.0));
    const double g = correctedLowPass(y, c.distortion.lowPass, s.lowPass);
    // Works on the low-pass output of the previous call, so g may be saved only after this; the
    // crossfade sets the current g against a distortion output one sample behind.
    const double l = distortionStage(s.previousLowPass);
    s.previousLowPass = g;
    double t = clip((g + (g - l) * current(kCrossfade)) * 0.5);
    t = toneStackOf(kTone, c.tone8, t, s.tone);
    t = section(kVolumeSection, t * current(kVolumeGain), s.volume);
    t = correctedLowPass(t, c.postLowPass, s.postLowPass);
    t = dcBlock(t, c.highPass, s.highPass);
    double v = clip(t * 0.390625 * 256.0);
    v = clip(softClip(v) / 2.0);
    v = dcBlock(dcBlock(v, c.limiterHighPass, s.limiter1), c.limiterHighPass, s.limiter2);
    const double limited = clip(v * 0.103515625 * 256.0);
    // Bends only the top of the range: up to 0.9375 nothing changes, while 1.0 gives over = 0.25
    // and comes out as 0.96875.
    const double over = clamp01((std::min(std::fabs(limited), 1.0) - 0.9375) * 4.0);
    v = limited - std::copysign(over * over / 2.0, limited);
    const double dry = runCabinet(clip(v * current(kOutputGain) * 0.25), c.cabinet, s.cabinet, line_, d);
    // Runs in every chorus mode, so the line and the oscillator keep moving while the wet gain is
    // at 0.
    const double wet = chorus(dry);
    addDither(d, s.integrator, s.shelf, s.lowPass, s.feedback, s.distortionLowPass, s.tone.u1, s.tone.u2,
        s.tone.v, s.tone.w, s.volume, s.postLowPass, s.highPass, s.limiter1, s.limiter2, s.wetLowPass.y1,
        s.wetLowPass.y2, s.wetHighPass);
    return clip((wet * current(kWetGain) + dry * current(kDryGain)) * 16.0);
}

} // namespace qb::ampsim
