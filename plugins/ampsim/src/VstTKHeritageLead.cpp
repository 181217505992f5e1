#include "ampsim/VstTKHeritageLead.h"

#include <cmath>

#include "ampsim/AmpDesigns.h"
#include "ampsim/AmpTables.h"

namespace qb::ampsim {

namespace {

// The model's parts (ohms, farads, Hz, dB) as its tables hold them.
constexpr TubeStageSpec kLeadFirstValve { 2.0f, -0.394f, 86.3922119f, -8.0f };
constexpr ShaperStageSpec kLeadShaperA { 6.68f, -0.768f, 1.0f, 0.367f, 4.98925f };
constexpr ShaperStageSpec kLeadShaperB { 35.3f, -0.262f, 1.0f, 0.367f, 7.9868f };
constexpr PushPullSpec kLeadOutputValves { 224.9473724f, -0.333f, -0.005928f, 0.41f, 15.0f };
constexpr GainNetworkParts kLeadGainNetwork { 38500, 470000, 4.7e-10f, 1000000, 1e-9f, 0 };
constexpr ToneStackParts kLeadToneStack { 220000, 22000, 670000, 1, 1, 0, 4.23e-10f, 2.29e-8f, 2.2e-8f, 33000,
    0, 1, 32 };
constexpr PresenceNetworkParts kLeadPresence { { 1000000, 4700, 89000, 22000, 1e-7f, 25.5f }, 358.5263062f,
    16, 15, 0 };

constexpr int16_t kConstruction[VstTKHeritageLead::kControlCount]
    = { 0, 50, 50, 50, 50, 50, 0, 64, 1, 2, 0, 64, 64 };

// 2^-11: below this the silent path stops feeding its meters.
constexpr double kSilentMeterFloor = 1.0 / 2048.0;

} // namespace

VstTKHeritageLead::VstTKHeritageLead()
    : longestDelay_(maxCabinetDelaySeconds(cabinetRecords(), kCabinetRecordCount))
    , detectors_ { OLevelDetector(44100.0), OLevelDetector(44100.0), OLevelDetector(44100.0),
        OLevelDetector(44100.0) }
{
    std::copy(std::begin(kConstruction), std::end(kConstruction), controls_.begin());
    // The cabinet line exists from the start, so a block before the host's rate is safe.
    setSampleRate(44100.0);
}

VstTKHeritageLead::~VstTKHeritageLead() = default;

void VstTKHeritageLead::setSampleRate(double rate)
{
    if (!(rate > 0.0) || !std::isfinite(rate))
        return;
    sampleRate_ = rate;
    oversampling_ = rate <= 48000.0 ? 2.0 : 1.0;
    state_ = State();
    decimator_ = FirDecimator();
    line_.allocate(rate, longestDelay_);
    random_.seed(1);
    initialiseModel();
    for (int32_t i = 0; i <= kCabinetVariant; ++i)
        updateParameter(i);
    for (Smoother& s : smoothers_)
        initSmoother(s, rate);
    for (OLevelDetector& d : detectors_)
        d.setSampleRate(rate);
    meterLevels_.fill(0.0f);
}

void VstTKHeritageLead::initialiseModel()
{
    const double fs = sampleRate_;
    const double toneRate = fs * oversampling_;
    Coefficients& c = coefficients_;
    loadFirCoefficients(decimator_, 1, 5, 2);
    c.inputGain = double(dbIndexQ15(controls_[kInputLevel], 4) >> 2) / 32768.0;
    c.outputGain = dbStepGain(int16_t((controls_[kOutputLevel] - 64) * 2)) * 0.5;
    c.inputFilter = designCorrectedLowPass(fs, 15082.5);
    c.firstValve = designTubeStage(fs, kLeadFirstValve, ampCurve(AmpCurve::kT1));
    c.tracker = matchedOnePole(fs, 1.0003999471664429);
    c.shaperA = designShaperStage(toneRate, kLeadShaperA, ampCurve(AmpCurve::kT2), 0.0);
    c.shelf = designFirstOrderShelf(toneRate, 1238.697998046875, -4.78000020980835, 0);
    c.shaperB = designShaperStage(toneRate, kLeadShaperB, ampCurve(AmpCurve::kT1), 0.0);
    c.highPass = trapezoidOnePole(toneRate, 4.524750232696533);
    c.lowPass = matchedOnePole(toneRate, 26061.099609375);
    c.outputValves = designPushPullStage(toneRate, kLeadOutputValves, ampCurve(AmpCurve::kT3));
    c.cabinet.allpass = allpassCoefficient(fs, 100.0);
}

void VstTKHeritageLead::setParameter(int32_t index, int32_t value)
{
    if (index < 0 || index >= kControlCount)
        return;
    controls_[size_t(index)] = int16_t(value);
    updateParameter(index);
}

void VstTKHeritageLead::setBypassTarget(double value)
{
    smoothers_[kBypass].target = value;
}

void VstTKHeritageLead::setSection(int32_t first, const SectionCoefficients& c)
{
    smoothers_[size_t(first)].target = c.x;
    smoothers_[size_t(first) + 1].target = c.x + c.y;
    smoothers_[size_t(first) + 2].target = c.z - 1.0;
}

void VstTKHeritageLead::updateParameter(int32_t index)
{
    const double fs = sampleRate_;
    const double toneRate = fs * oversampling_;
    const auto percent = [this](int32_t i) { return controls_[size_t(i)] / 100.0; };
    switch (index) {
    case kType:
        if (controls_[kType] == 0) {
            smoothers_[kDirectMix].target = 0.0;
            smoothers_[kValveMix].target = 32767.0 / 32768.0;
            smoothers_[kTrackerMix].target = 229.0 / 32768.0;
        } else {
            smoothers_[kDirectMix].target = 596.0 / 32768.0;
            smoothers_[kValveMix].target = 0.0;
            smoothers_[kTrackerMix].target = 0.0;
        }
        break;
    case kGain: {
        const GainNetworkCoefficients g
            = designGainNetwork(fs, kLeadGainNetwork, potTaper(percent(kGain), 0));
        setSection(kSection1, g.first);
        setSection(kSection2, g.second);
        break;
    }
    case kMaster:
        smoothers_[kMasterGain].target = potTaper(percent(kMaster), 0) * 0.475;
        break;
    case kTreble:
    case kMiddle:
    case kBass: {
        const ToneStackCoefficients k = toneStackCoefficients(
            designToneStack(toneRate, kLeadToneStack, percent(kBass), percent(kMiddle), percent(kTreble)),
            64.0);
        for (int32_t i = 0; i < 8; ++i)
            smoothers_[size_t(kTone0 + i)].target = k.k[i];
        coefficients_.tone8 = k.k[8];
        smoothers_[kTone9].target = k.k[9];
        break;
    }
    case kPresence: {
        const PresenceCoefficients p = designPresenceNetwork(
            toneRate, kLeadPresence, potTaper((100 - controls_[kPresence]) / 100.0, 0));
        smoothers_[kPresenceGain].target = p.x;
        smoothers_[kFeedbackGain].target = p.y;
        coefficients_.presence = p.z;
        coefficients_.outputValves.k = p.w;
        break;
    }
    case kOutput: {
        const double o = controls_[kOutput] / 127.0;
        smoothers_[kOutputGain].target = o * o * 0.5;
        break;
    }
    case kCabinet:
    case kCabinetVariant:
        designCabinet(coefficients_.cabinet, fs,
            cabinetRecords()[cabinetRecordIndex(controls_[kCabinet], controls_[kCabinetVariant])],
            controls_[kCabinetLevel]);
        break;
    case kCabinetLevel:
        setCabinetLevel(coefficients_.cabinet, controls_[kCabinetLevel]);
        break;
    default:
        break;
    }
}

void VstTKHeritageLead::settleSmoothers()
{
    if (!smoothing_)
        return;
    bool settled = true;
    for (Smoother& s : smoothers_)
        settled &= advanceSmoother(s);
    if (settled)
        smoothing_ = false;
}

double VstTKHeritageLead::preamp(double x)
{
    const double d = dither();
    const Coefficients& c = coefficients_;
    State& s = state_;
    const double in = clip((d + x) * c.inputGain * 16.0);
    const double filtered = correctedLowPass(in, c.inputFilter, s.inputFilter);
    const double valve = tubeStage(filtered, c.firstValve, true, s.firstValve);
    const double e = clip(in * current(kDirectMix) + valve * current(kValveMix));
    s.tracker = clip((e - s.tracker) * c.tracker + s.tracker + d);
    const double g = firstOrderSection(
        e, current(kSection1), current(kSection1 + 1), current(kSection1 + 2), s.section1);
    const double h
        = firstOrderSection(g, current(kSection2), current(kSection2 + 1), current(kSection2 + 2), s.section2)
        + s.tracker * current(kTrackerMix);
    const double out = s.preampOut;
    s.preampOut = clip(h) + d;
    s.inputFilter += d;
    s.firstValve += d;
    s.section1 += d;
    s.section2 += d;
    return out;
}

double VstTKHeritageLead::toneStage(double x)
{
    ++tonePasses_;
    const double d = dither();
    const Coefficients& c = coefficients_;
    State& s = state_;
    const double a = shaperStage(x, c.shaperA, s.shaperA);
    const double shelved = shelfStage(a, c.shelf, s.shelf);
    const double b = shaperStage(s.shelfOut, c.shaperB, s.shaperB);
    s.shelfOut = shelved;
    double k[10];
    for (int32_t i = 0; i < 8; ++i)
        k[i] = current(kTone0 + i);
    k[8] = c.tone8;
    k[9] = current(kTone9);
    double v = clip(toneStack(b, k, s.tone) * current(kMasterGain) * 2.0);
    v = dcBlock(v, c.highPass, s.highPass);
    v = clippedOnePole(v, c.lowPass, s.lowPass);
    const double m = clip(s.feedback * current(kFeedbackGain) / 16.0 + s.lowPassOut * current(kPresenceGain));
    s.lowPassOut = v;
    const double o = pushPullStage(m, c.outputValves, s.outputValves);
    s.feedback = clip((o - s.feedback) * c.presence + s.feedback + d);
    s.shaperA += d;
    s.shaperB += d;
    s.shelf += d;
    s.tone.u1 += d;
    s.tone.u2 += d;
    s.tone.v += d;
    s.tone.w += d;
    s.highPass += d;
    s.lowPass += d;
    s.outputValves.a += d;
    s.outputValves.b += d;
    return o;
}

double VstTKHeritageLead::powerStage(double y)
{
    const double d = dither();
    CabinetState& s = state_.cabinet;
    const double b = clip(y * current(kOutputGain) * 0.25);
    const double cab = cabinetStage(b, coefficients_.cabinet, s, line_);
    advanceDelayLine(line_);
    s.reflection += d;
    s.allpass += d;
    for (BiquadState* q : { &s.lowPass, &s.first, &s.second }) {
        q->y1 += d;
        q->y2 += d;
    }
    s.res1 += d;
    s.res2 += d;
    return clip(cab * coefficients_.outputGain * 16.0);
}

double VstTKHeritageLead::model(double x)
{
    if (oversampling_ == 2.0) {
        const double p = preamp(x);
        const double mid = toneStage((p + state_.previousPre) / 2.0);
        const double now = toneStage(p);
        state_.previousPre = p;
        return powerStage(firDecimate32(now, mid, decimator_));
    }
    return powerStage(toneStage(preamp(x)));
}

void VstTKHeritageLead::process(float** inputs, float** outputs, int32_t frames, int32_t lastChannel)
{
    for (OLevelDetector& d : detectors_)
        d.setWindow(frames);
    const float* inL = inputs[0];
    const float* inR = inputs[lastChannel];
    float* outL = outputs[0];
    float* outR = outputs[lastChannel];
    for (int32_t i = 0; i < frames; ++i) {
        const double left = inL[i], right = inR[i];
        detectors_[0].processSample(left);
        detectors_[1].processSample(right);
        settleSmoothers();
        const double wet = model(left + right);
        const double m = current(kBypass);
        // The output meters see the samples as written: a dithered silence is 0 there, and
        // its square never underflows.
        const float l = flushToFloat(m * left + (1.0 - m) * wet);
        const float r = flushToFloat(m * right + (1.0 - m) * wet);
        detectors_[2].processSample(l);
        detectors_[3].processSample(r);
        outL[i] = l;
        outR[i] = r;
    }
    for (size_t i = 0; i < 4; ++i)
        meterLevels_[i] = float(detectors_[i].getPeak());
}

void VstTKHeritageLead::processBypass(float** inputs, float** outputs, int32_t frames, int32_t lastChannel)
{
    for (OLevelDetector& d : detectors_)
        d.setWindow(frames);
    const bool feedLeft
        = detectors_[0].getPeak() >= kSilentMeterFloor || detectors_[2].getPeak() >= kSilentMeterFloor;
    const bool feedRight
        = detectors_[1].getPeak() >= kSilentMeterFloor || detectors_[3].getPeak() >= kSilentMeterFloor;
    const float* inL = inputs[0];
    const float* inR = inputs[lastChannel];
    float* outL = outputs[0];
    float* outR = outputs[lastChannel];
    for (int32_t i = 0; i < frames; ++i) {
        if (feedLeft) {
            detectors_[0].processSample(0.0);
            detectors_[2].processSample(0.0);
        }
        if (feedRight) {
            detectors_[1].processSample(0.0);
            detectors_[3].processSample(0.0);
        }
        const float sum = flushToFloat(double(inL[i]) + double(inR[i]));
        outL[i] = sum;
        outR[i] = sum;
    }
    meterLevels_ = { float(detectors_[0].getPeak()), float(detectors_[1].getPeak()),
        float(detectors_[0].getPeak()), float(detectors_[1].getPeak()) };
}

void VstTKHeritageLead::resetMeters()
{
    for (OLevelDetector& d : detectors_)
        d.reset();
    meterLevels_.fill(0.0f);
}

} // namespace qb::ampsim
