/*
 * Models a drive amp with three valve stages, an output stage and six voicings. model() hands the
 * oversampler two callbacks, preamp() designed for the plain sample rate and toneStage() for that
 * rate times the oversampling factor, and sends the result to the cabinet. The amp type selects a
 * voicing row, from which updateVoicing() derives the gain network, tone sections, voicing section
 * and tone stack together. restart() clears the state and redoes the fixed designs, after which
 * the controls must be applied again for the new rate.
 */
#include "ampsim/VstTKHeritageDrive.h"

#include <algorithm>
#include <cmath>

#include "ampsim/AmpTables.h"

namespace qb::ampsim {

namespace {

// The model's parts (ohms, farads, Hz, dB) as its tables hold them.
constexpr TubeStageSpec kDriveValve1 { 1.0f, -0.15f, 83.93335f, -4.6f };
constexpr TubeStageSpec kDriveValve2 { 53.7f, -0.234f, 83.97523f, -6.0f };
constexpr TubeStageSpec kDriveValve3 { 71.2f, -0.126f, 83.95429f, -3.85f };
constexpr PushPullSpec kDriveOutputValves { 215.1f, 0.0f, -0.00465f, 0.6f, 13.5f };
constexpr GainNetworkParts kDriveGainNetworks[2] = {
    { 48700, 2200000, 8.2e-11f, 250000, 1e-9f, 0 },
    { 48700, 519400, 2.082e-9f, 250000, 1e-9f, 0 },
};
// The voicing's RC networks by flag G and shape 3.
constexpr RcNetworkParts kDriveRcShape3G { 1000000, 4700, 44000, 100000, 1e-7f, 26.7f };
constexpr RcNetworkParts kDriveRcShape2G { 1000000, 4700, 44000, 25000, 1e-7f, 26.7f };
constexpr RcNetworkParts kDriveRcShape3 { 1000000, 4700, 580000, 100000, 1e-7f, 26.3f };
constexpr RcNetworkParts kDriveRcShape2 { 1000000, 4700, 580000, 25000, 1e-7f, 26.3f };
constexpr ToneStackParts kDriveToneStack { 250000, 25000, 1000000, 1, 1, 0, 5e-10f, 2e-8f, 2e-8f, 47000, 0, 1,
    32 };
constexpr float kModern2TrebleCap = 6.8e-10f;

constexpr DriveVoicing kVoicings[6] = {
    { 0, 2, 1, 0 }, // Raw1
    { 0, 3, 1, 1 }, // Raw2
    { 1, 2, 1, 0 }, // Vintage1
    { 1, 3, 1, 1 }, // Vintage2
    { 1, 2, 0, 1 }, // Modern1
    { 1, 3, 0, 0 }, // Modern2
};

constexpr int16_t kConstruction[VstTKHeritageDrive::kControlCount]
    = { 0, 50, 50, 50, 50, 50, 0, 64, 6, 2, 0, 64, 64 };

// Keeps just the first-order terms, so it suits only designs whose b2 and a2 are zero.
SectionCoefficients firstOrderOf(const BiquadCoefficients& c)
{
    return { c.b0, c.b1, c.a1 };
}

} // namespace

const DriveVoicing& driveVoicing(int32_t ampType)
{
    return kVoicings[std::clamp(ampType, 0, 5)];
}

TreblePresencePosition treblePresencePosition(const DriveVoicing& v, int32_t treble, int32_t presence)
{
    const double u = potTaper(treble / 100.0, 1);
    const double p = presence / 100.0;
    const bool shape3 = v.shape == 3;
    TreblePresencePosition at;
    // With w set, presence does not move the column; it goes into the RC network of
    // designDriveVoicingSection() instead. Otherwise a presence of 50 gives column 2 for shape 3
    // and 1.763 for shape 2.
    if (v.w != 0)
        at.column = shape3 ? 0.0 : 1.0;
    else
        at.column = shape3 ? 4.0 * p : 1.526 * p + 1.0;
    at.column = std::clamp(at.column, 0.0, 4.0);
    at.row = std::clamp(10.0 * u, 0.0, 10.0);
    at.table = !shape3 || v.g != 0 ? TreblePresenceTable::kA : TreblePresenceTable::kB;
    return at;
}

TreblePresenceValues treblePresenceValues(const TreblePresencePosition& at)
{
    const int32_t c0 = int32_t(at.column);
    // Neighbours are held at the last column and row, so column 4 reads itself twice with a
    // fraction of 0. Column 1.763 mixes columns 1 and 2, with a weight of 0.763 on the latter.
    const int32_t c1 = std::min(c0 + 1, 4);
    const int32_t r0 = int32_t(at.row);
    const int32_t r1 = std::min(r0 + 1, 10);
    const double fc = at.column - c0;
    const double fr = at.row - r0;
    const auto plane = [&](int32_t p) {
        const auto row = [&](int32_t r) {
            const double a = treblePresence(at.table, p, r, c0);
            return a + (treblePresence(at.table, p, r, c1) - a) * fc;
        };
        const double a = row(r0);
        return a + (row(r1) - a) * fr;
    };
    TreblePresenceValues v;
    // The plane holds the frequency as a base-10 logarithm, so the blend runs along a log scale:
    // halfway between 2 and 3 gives about 316 Hz, not 550.
    v.frequency1 = std::pow(10.0, plane(0));
    v.gain1Db = plane(1);
    v.frequency2 = std::pow(10.0, plane(2));
    v.gain2Db = plane(3);
    v.gain = std::pow(10.0, plane(4) / 20.0);
    return v;
}

DriveVoicingSection designDriveVoicingSection(double fs, const DriveVoicing& v, int32_t presence)
{
    DriveVoicingSection out;
    const bool shape3 = v.shape == 3;
    if (v.w != 0) {
        out.design = DriveVoicingSection::kRcNetwork;
        if (v.g != 0)
            out.rc = shape3 ? &kDriveRcShape3G : &kDriveRcShape2G;
        else
            out.rc = shape3 ? &kDriveRcShape3 : &kDriveRcShape2;
        // The knob works backwards here: a presence of 100 feeds the taper 0, and 30 feeds it 0.7.
        // The rc pointer names a constant of this file, so it stays valid after the return.
        out.section = designRcNetwork(fs, *out.rc, potTaper((100 - presence) / 100.0, 0));
        // In updateVoicing(), phi1 becomes the corner of the high-pass after this section and phi2
        // that of the output valves.
        out.phi1 = 4.300000190734863;
        out.phi2 = v.g != 0 ? 4.300000190734863 : 13.5;
    } else if (v.g != 0) {
        out.design = DriveVoicingSection::kHighShelf;
        out.section = firstOrderOf(designBiquadByNumber(4, fs, 43.0, -10.800000190734863, 1.0, 1.0, 0));
        out.phi1 = out.phi2 = 8.5;
    } else {
        out.design = DriveVoicingSection::kOnePoleWithZero;
        out.section = designOnePoleWithZero(fs, 2.0 * kPiF * 20000.0, 0.8320000171661377);
        out.phi1 = 4.300000190734863;
        out.phi2 = 13.5;
    }
    return out;
}

VstTKHeritageDrive::VstTKHeritageDrive()
    : longestDelay_(maxCabinetDelaySeconds(cabinetRecords(), kCabinetRecordCount))
{
    start(kConstruction);
}

VstTKHeritageDrive::~VstTKHeritageDrive() = default;

void VstTKHeritageDrive::restart()
{
    const double fs = sampleRate();
    state_ = State();
    // Comes before toneRate is worked out, so that factor is read as the reset leaves it.
    oversampler_.reset(fs);
    line_.allocate(fs, longestDelay_);
    const double toneRate = fs * oversampler_.factor;
    Coefficients& c = coefficients_;
    c.inputGain = modelInputGain(controls_[kInputLevel]);
    c.outputGain = modelOutputGain(controls_[kOutputLevel]);
    const WaveshaperTable d1 = ampCurve(AmpCurve::kT1);
    c.valve1 = designTubeStage(fs, kDriveValve1, d1);
    // Stages that run in toneStage() are designed at toneRate, while valve1 and the preamp filters
    // stay at fs; moving a stage between the two functions means changing its rate here too.
    c.valve2 = designTubeStage(toneRate, kDriveValve2, d1);
    c.valve3 = designTubeStage(toneRate, kDriveValve3, d1);
    // The k of this design is replaced whenever updateVoicing() runs, because its corner depends
    // on the voicing.
    c.outputValves = designPushPullStage(toneRate, kDriveOutputValves, ampCurve(AmpCurve::kD2));
    c.preampHighPass = trapezoidOnePole(fs, 10.995599746704102);
    c.preampLowPass = matchedOnePole(fs, 2652.25244140625);
    c.toneLowPass1 = matchedOnePole(toneRate, 1801.3499755859375);
    c.toneLowPass2 = matchedOnePole(toneRate, 5702.85009765625);
    c.toneHighPass = trapezoidOnePole(toneRate, 24.002399444580078);
    c.cabinet.allpass = allpassCoefficient(fs, 100.0);
}

void VstTKHeritageDrive::updateParameter(int32_t index)
{
    if (updateCabinet(index, coefficients_.cabinet))
        return;
    switch (index) {
    case kAmpType:
    case kGain:
    case kTreble:
    case kMiddle:
    case kBass:
    case kPresence:
        // One redesign serves all six controls, as they overlap: treble feeds both the tone stack
        // and the table lookup, and presence both the lookup and the voicing section.
        updateVoicing();
        break;
    case kMaster:
        // Half the taper value, made up for by the factor of 2 in toneStage().
        setTarget(kMasterGain, potTaper(controls_[kMaster] / 100.0, 0) * 0.5);
        break;
    case kOutput:
        setTarget(kOutputGain, outputKnobGain(controls_[kOutput]));
        break;
    default:
        break;
    }
}

void VstTKHeritageDrive::updateVoicing()
{
    const double fs = sampleRate();
    const double toneRate = fs * oversampler_.factor;
    const auto percent = [this](int32_t i) { return controls_[size_t(i)] / 100.0; };
    const DriveVoicing& v = driveVoicing(controls_[kAmpType]);

    GainNetworkCoefficients g
        = designGainNetwork(fs, kDriveGainNetworks[v.network != 0 ? 1 : 0], potTaper(percent(kGain), 0));
    // Makes up for the factor of 0.5 at the preamp's high-pass. Only x and y are doubled; z sets
    // the pole and must stay as designed.
    g.second.x *= 2.0;
    g.second.y *= 2.0;
    setSectionTargets(kPreamp1, g.first);
    setSectionTargets(kPreamp2, g.second);

    const TreblePresenceValues t
        = treblePresenceValues(treblePresencePosition(v, controls_[kTreble], controls_[kPresence]));
    setSectionTargets(
        kToneSection1, firstOrderOf(designBiquadByNumber(6, toneRate, t.frequency1, t.gain1Db, 1.0, 1.0, 0)));
    // Designed with a quarter of the wanted gain, which the factor of 4 on x and y then restores.
    SectionCoefficients second
        = firstOrderOf(designBiquadByNumber(6, toneRate, t.frequency2, t.gain2Db, 1.0, t.gain * 0.25, 0));
    second.x *= 4.0;
    second.y *= 4.0;
    setSectionTargets(kToneSection2, second);

    voicing_ = designDriveVoicingSection(toneRate, v, controls_[kPresence]);
    setSectionTargets(kToneSection3, voicing_.section);
    coefficients_.voicingHighPass = trapezoidOnePole(toneRate, voicing_.phi1);
    coefficients_.outputValves.k = 2.0 * matchedOnePole(toneRate, voicing_.phi2);

    ToneStackParts parts = kDriveToneStack;
    // Of the six voicings, only the last has shape 3 with g at 0.
    if (v.shape == 3 && v.g == 0)
        parts.c1 = kModern2TrebleCap;
    setToneStackTargets(kTone,
        toneStackCoefficients(
            designToneStack(toneRate, parts, percent(kBass), percent(kMiddle), percent(kTreble)), 64.0),
        coefficients_.tone8);
}

double VstTKHeritageDrive::preamp(double x)
{
    const double d = dither();
    const Coefficients& c = coefficients_;
    State& s = state_;
    const double in = clip((d + x) * c.inputGain * 16.0);
    const double t = tubeStage(in, c.valve1, false, s.valve1);
    // The preamp's high-pass, with an output factor of 0.5.
    const double b = clip(s.preampHighPass + c.preampHighPass * (t - s.preampHighPass));
    // Subtracts the mean of the old and new state, so the new state may be stored only after this
    // line.
    const double e = clip((t - (b + s.preampHighPass) / 2.0) * 0.5);
    s.preampHighPass = b;
    const double g = section(kPreamp2, section(kPreamp1, e, s.preamp1), s.preamp2);
    // Filters the gain network's output from the previous call; g is stored afterwards for the
    // next one, which puts one sample of delay between the two.
    const double out = clippedOnePole(s.previousGain, c.preampLowPass, s.preampLowPass);
    s.previousGain = g;
    addDither(d, s.valve1, s.preampHighPass, s.preamp1, s.preamp2, s.preampLowPass);
    return out;
}

double VstTKHeritageDrive::toneStage(double x)
{
    ++tonePasses_;
    const double d = dither();
    const Coefficients& c = coefficients_;
    State& s = state_;
    double b = driveLimiter(tubeStage(x, c.valve2, false, s.valve2));
    b = clippedOnePole(b, c.toneLowPass1, s.toneLowPass1);
    b = dcBlock(b, c.toneHighPass, s.toneHighPass);
    // Hands on the value limited in the previous pass before the new one is stored, so the third
    // valve runs one pass behind the second. s.voiced does the same ahead of the output stage, and
    // both delays count in samples of the raised rate.
    double y = s.limited;
    s.limited = b;
    y = clippedOnePole(y, c.toneLowPass2, s.toneLowPass2);
    y = tubeStage(y, c.valve3, false, s.valve3);
    y = toneStackOf(kTone, c.tone8, y, s.tone);
    y = section(kToneSection2, section(kToneSection1, y, s.toneSection1), s.toneSection2);
    y = clip(y * current(kMasterGain) * 2.0);
    y = section(kToneSection3, y, s.toneSection3);
    y = dcBlock(y, c.voicingHighPass, s.voicingHighPass);
    const double m = s.voiced;
    s.voiced = y;
    const double o = pushPullStage(m, c.outputValves, s.outputValves);
    addDither(d, s.valve2, s.toneLowPass1, s.toneHighPass, s.toneLowPass2, s.valve3, s.tone.u1, s.tone.u2,
        s.tone.v, s.tone.w, s.toneSection1, s.toneSection2, s.toneSection3, s.voicingHighPass,
        s.outputValves.a, s.outputValves.b);
    return o;
}

double VstTKHeritageDrive::model(double x)
{
    // The order of the callbacks matters, since each one's filters are tuned for its own rate.
    const double y = oversampler_.run(
        x, [this](double v) { return preamp(v); }, [this](double v) { return toneStage(v); });
    return cabinetOutput(y, current(kOutputGain) * 0.25, coefficients_.outputGain, coefficients_.cabinet,
        state_.cabinet, line_, dither());
}

} // namespace qb::ampsim
