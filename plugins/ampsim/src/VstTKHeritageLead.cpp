/*
 * Models a guitar amp channel sample by sample. restart() clears the history and designs the fixed
 * filters, updateParameter() turns knob values into gain targets and coefficients, and model()
 * runs the signal through preamp(), the oversampled toneStage() and powerStage(). The two stages
 * keep their history in state_, and the per-sample code reads gliding gains through current(), so
 * a knob move reaches them as a new target.
 */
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

// Values stand in control index order. A list that is too short would silently end in zeros, while
// one that is too long fails to compile.
constexpr int16_t kConstruction[VstTKHeritageLead::kControlCount]
    = { 0, 50, 50, 50, 50, 50, 0, 64, 1, 2, 0, 64, 64 };

} // namespace

// The longest delay is taken over all cabinet records before start() runs, so the line restart()
// allocates from it fits whichever cabinet is chosen later.
VstTKHeritageLead::VstTKHeritageLead()
    : longestDelay_(maxCabinetDelaySeconds(cabinetRecords(), kCabinetRecordCount))
{
    start(kConstruction);
}

VstTKHeritageLead::~VstTKHeritageLead() = default;

void VstTKHeritageLead::restart()
{
    const double fs = sampleRate();
    state_ = State();
    oversampler_.reset(fs);
    line_.allocate(fs, longestDelay_);
    // Blocks run by toneStage() must be designed at this rate, those in preamp() and the cabinet
    // at fs; the wrong rate would shift their corner frequencies.
    const double toneRate = fs * oversampler_.factor;
    Coefficients& c = coefficients_;
    c.inputGain = modelInputGain(controls_[kInputLevel]);
    c.outputGain = modelOutputGain(controls_[kOutputLevel]);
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

void VstTKHeritageLead::updateParameter(int32_t index)
{
    // Cabinet controls are handled first; a true result means the index needs nothing from the
    // switch.
    if (updateCabinet(index, coefficients_.cabinet))
        return;
    const double fs = sampleRate();
    const double toneRate = fs * oversampler_.factor;
    const auto percent = [this](int32_t i) { return controls_[size_t(i)] / 100.0; };
    switch (index) {
    case kType:
        // Type 0 passes the valve path plus about 0.007 of the tracker; other types pass only the
        // dry input at 596/32768, about 0.018.
        if (controls_[kType] == 0) {
            setTarget(kDirectMix, 0.0);
            setTarget(kValveMix, 32767.0 / 32768.0);
            setTarget(kTrackerMix, 229.0 / 32768.0);
        } else {
            setTarget(kDirectMix, 596.0 / 32768.0);
            setTarget(kValveMix, 0.0);
            setTarget(kTrackerMix, 0.0);
        }
        break;
    case kGain: {
        const GainNetworkCoefficients g
            = designGainNetwork(fs, kLeadGainNetwork, potTaper(percent(kGain), 0));
        setSectionTargets(kSection1, g.first);
        setSectionTargets(kSection2, g.second);
        break;
    }
    case kMaster:
        setTarget(kMasterGain, potTaper(percent(kMaster), 0) * 0.475);
        break;
    case kTreble:
    case kMiddle:
    // The three knobs share one network, so moving any of them redesigns it from all three values.
    case kBass: {
        setToneStackTargets(kTone,
            toneStackCoefficients(
                designToneStack(toneRate, kLeadToneStack, percent(kBass), percent(kMiddle), percent(kTreble)),
                64.0),
            coefficients_.tone8);
        break;
    }
    case kPresence: {
        // The knob runs backwards: 100 gives a taper input of 0, and 0 gives 1.
        const PresenceCoefficients p = designPresenceNetwork(
            toneRate, kLeadPresence, potTaper((100 - controls_[kPresence]) / 100.0, 0));
        setTarget(kPresenceGain, p.x);
        setTarget(kFeedbackGain, p.y);
        coefficients_.presence = p.z;
        // restart() replaces the whole outputValves struct, so this k has to be applied again
        // after it.
        coefficients_.outputValves.k = p.w;
        break;
    }
    case kOutput:
        setTarget(kOutputGain, outputKnobGain(controls_[kOutput]));
        break;
    default:
        break;
    }
}

double VstTKHeritageLead::preamp(double x)
{
    const double d = dither();
    const Coefficients& c = coefficients_;
    State& s = state_;
    // With an input gain of 1, the factor 16 brings a sample of 0.0625 to full scale; anything
    // larger clips.
    const double in = clip((d + x) * c.inputGain * 16.0);
    const double filtered = correctedLowPass(in, c.inputFilter, s.inputFilter);
    const double valve = tubeStage(filtered, c.firstValve, true, s.firstValve);
    const double e = clip(in * current(kDirectMix) + valve * current(kValveMix));
    s.tracker = clip((e - s.tracker) * c.tracker + s.tracker + d);
    const double g = section(kSection1, e, s.section1);
    const double h = section(kSection2, g, s.section2) + s.tracker * current(kTrackerMix);
    // Returns the previous call's result, so the preamp adds one sample of delay.
    const double out = s.preampOut;
    s.preampOut = clip(h) + d;
    addDither(d, s.inputFilter, s.firstValve, s.section1, s.section2);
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
    // Reads shelfOut before it is overwritten below, so the second shaper runs one pass behind the
    // first.
    const double b = shaperStage(s.shelfOut, c.shaperB, s.shaperB);
    s.shelfOut = shelved;
    double v = clip(toneStackOf(kTone, c.tone8, b, s.tone) * current(kMasterGain) * 2.0);
    v = dcBlock(v, c.highPass, s.highPass);
    v = clippedOnePole(v, c.lowPass, s.lowPass);
    // The output valves' own result feeds this sum, so the loop can only close through values kept
    // from the previous pass.
    const double m = clip(s.feedback * current(kFeedbackGain) / 16.0 + s.lowPassOut * current(kPresenceGain));
    s.lowPassOut = v;
    const double o = pushPullStage(m, c.outputValves, s.outputValves);
    s.feedback = clip((o - s.feedback) * c.presence + s.feedback + d);
    // The tiny dither keeps decaying states from sinking into slow subnormal numbers during
    // silence.
    addDither(d, s.shaperA, s.shaperB, s.shelf, s.tone.u1, s.tone.u2, s.tone.v, s.tone.w, s.highPass,
        s.lowPass, s.outputValves.a, s.outputValves.b);
    return o;
}

double VstTKHeritageLead::model(double x)
{
    return powerStage(oversampler_.run(
        x, [this](double v) { return preamp(v); }, [this](double v) { return toneStage(v); }));
}

double VstTKHeritageLead::powerStage(double y)
{
    return cabinetOutput(y, current(kOutputGain) * 0.25, coefficients_.outputGain, coefficients_.cabinet,
        state_.cabinet, line_, dither());
}

} // namespace qb::ampsim
