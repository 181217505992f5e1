#pragma once
// The LEAD amp model: a three-stage valve amplifier (preamp, tone stage with tone stack and
// push-pull output valves, speaker and cabinet) that turns a stereo input into one mono-summed
// processed signal on both outputs, with a smoothed bypass crossfade and four level meters.
// The tone stage runs at twice the sample rate at 48 kHz and below.

#include <array>
#include <cstdint>

#include "ampsim/AmpBlocks.h"
#include "ampsim/AmpCabinet.h"
#include "ampsim/AmpEngineFrame.h"
#include "ampsim/FirDecimator.h"
#include "ampsim/Smoother.h"

namespace qb::ampsim {

// The controls, the rate change, the block operations, the bypass and the meters are the
// frame's (AmpEngineFrame.h), with its threads.
class VstTKHeritageLead : public AmpEngineFrame<VstTKHeritageLead> {
public:
    enum Control : int32_t {
        kType, // 0 High, else Low
        kGain, // 0..100
        kMaster, // 0..100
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

    // Initialised for 44100 Hz with the construction controls (High, 50, 50, 50, 50, 50, 0,
    // 64, cabinet 1, level 2, variant 0, 64, 64). Throws std::bad_alloc like any allocation.
    VstTKHeritageLead();
    virtual ~VstTKHeritageLead();

    // 2 when the tone stage runs at twice the sample rate, else 1.
    double oversampling() const { return oversampler_.factor; }
    const CabinetCoefficients& cabinet() const { return coefficients_.cabinet; }
    // Tone-stage passes since construction (two per sample when oversampled).
    uint64_t toneStagePasses() const { return tonePasses_; }

private:
    friend class AmpEngineFrame<VstTKHeritageLead>;

    // The gliding coefficients: bypass, the output gains, the three TYPE mixes, the two gain
    // sections {x, x + y, z - 1}, the tone stack's k0..k7 and k9, and the presence gains.
    enum Smoothed : int32_t {
        kBypass = kBypassSmoother,
        kMasterGain,
        kOutputGain,
        kDirectMix,
        kValveMix,
        kTrackerMix,
        kSection1, // three values
        kSection2 = kSection1 + 3, // three values
        kTone = kSection2 + 3, // k0..k7, k9
        kPresenceGain = kTone + 9,
        kFeedbackGain,
        kSmoothedCount
    };

    struct Coefficients {
        double inputGain = 0.0, outputGain = 0.0;
        CorrectedLowPassCoefficients inputFilter;
        TubeStageCoefficients firstValve;
        double tracker = 0.0;
        ShaperStageCoefficients shaperA, shaperB;
        ShelfCoefficients shelf;
        double highPass = 0.0, lowPass = 0.0;
        PushPullCoefficients outputValves;
        double presence = 0.0; // feedback loop coefficient
        double tone8 = 0.0;
        CabinetCoefficients cabinet;
    };

    struct State {
        double inputFilter = 0.0, firstValve = 0.0, tracker = 0.0, section1 = 0.0, section2 = 0.0;
        double preampOut = 0.0; // the preamp's one sample of delay
        double shaperA = 0.0, shelf = 0.0, shelfOut = 0.0, shaperB = 0.0;
        ToneStackState tone;
        double highPass = 0.0, lowPass = 0.0, lowPassOut = 0.0, feedback = 0.0;
        PushPullState outputValves;
        CabinetState cabinet;
    };

    void restart();
    void updateParameter(int32_t index);
    double preamp(double x);
    double toneStage(double x);
    double powerStage(double y);
    double model(double x);

    Coefficients coefficients_;
    SmootherBank<kSmoothedCount> smoothers_;
    std::array<int16_t, kControlCount> controls_;
    State state_;
    ToneOversampler oversampler_;
    DelayLine line_;
    double longestDelay_; // seconds, of every cabinet record
    uint64_t tonePasses_ = 0;
};

} // namespace qb::ampsim
