#pragma once
// The CLEAN amp model: a clean amplifier with a switchable distortion circuit in front, a
// volume and bright network, the tone stack, a cabinet, and a chorus/vibrato after the
// cabinet whose wet signal is blended with the dry one. It has the frame of the LEAD engine
// (a mono model of left + right on both outputs, a smoothed bypass crossfade, four level
// meters) and runs at the sample rate.

#include <array>
#include <cmath>
#include <cstdint>

#include "ampsim/AmpBlocks.h"
#include "ampsim/AmpCabinet.h"
#include "ampsim/AmpDesigns.h"
#include "ampsim/AmpEngineFrame.h"
#include "ampsim/Smoother.h"

namespace qb::ampsim {

// The distortion circuit at a DISTORTION position, interpolated between the rows of the
// model's table (position / 100 * 4 runs over rows 0..4; the low-pass corner geometrically).
struct CleanDistortion {
    double preGain = 0.0; // the smoother target: row gain / 256
    ShelfCoefficients shelf;
    CorrectedLowPassCoefficients lowPass;
    double threshold = 0.0; // t4
    double drive = 0.0; // N / 256
    double feedback = 0.0; // -c7 / N
    double bias = 0.0; // 1 / K
    double shape = 0.0; // (1 - bias) / bias / 99
    double output = 0.0; // K c8 / 16
    double crossfade = 0.0; // the smoother target: -1 with distortion, 0 without
};
// DISTORTION 0..100 (held to that range).
CleanDistortion designCleanDistortion(double fs, int32_t distortion);

// CHORUS values.
enum CleanChorus : int32_t { kChorusCho = 0, kChorusOff = 1, kChorusVib = 2 };

// The dry and wet gains of BLEND 0..100, CHORUS and the output level control (0.5 dB steps
// around 64): with the chorus off only the dry signal, at G / 2.
struct CleanMix {
    double dry = 0.0, wet = 0.0;
};
CleanMix designCleanMix(int32_t blend, int32_t chorus, int32_t outputLevel);

// The chorus modulation: the oscillator's rate, the tap's smoothing coefficient, and the
// offset and depth of the tap position. SPEED and DEPTH (0..100) count only for "Vib".
struct CleanModulation {
    double rate = 0.0, smoothing = 0.0, offset = 0.0, depth = 0.0;
};
CleanModulation designCleanModulation(double fs, int32_t chorus, int32_t speed, int32_t depth);

// The chorus line's base delay in samples: 113 at 44.1 kHz.
int32_t cleanChorusBaseDelay(double fs);

// The cabinet record of cabinet 0..10 (the shared records) or 11 and above (the model's own
// two records, by variant); a variant outside 0..1 selects the neutral record.
const CabinetRecord& cleanCabinetRecord(int32_t cabinet, int32_t variant);

// The soft clip of the distortion and the limiter: v less half the square of how far |v|
// passes 3/4 (doubled, at most 1).
inline double softClip(double v)
{
    const double b = clamp01((std::fabs(v) - 0.75) * 2.0);
    return v - std::copysign(b * b / 2.0, v);
}

// The controls, the rate change, the block operations, the bypass and the meters are the
// frame's (AmpEngineFrame.h), with its threads.
class VstTKHeritageClean : public AmpEngineFrame<VstTKHeritageClean> {
public:
    enum Control : int32_t {
        kVolume, // 0..100
        kDistortion, // 0..100, 0 off
        kTreble, // 0..100
        kMiddle, // 0..100
        kBass, // 0..100
        kPresence, // 0..100
        kOutput, // 0..127
        kBlend, // 0..100
        kChorus, // CleanChorus
        kSpeed, // 0..100
        kDepth, // 0..100
        kCabinet, // 0 none, 1..10, 11 the model's own
        kCabinetLevel, // reflection level
        kCabinetVariant, // 0..1
        kInputLevel, // 40..88 = -24..+24 dB, 64 = 0 dB; read at the next setSampleRate
        kOutputLevel, // 0.5 dB steps around 64
        kControlCount
    };

    // The chorus line: 2048 samples at every rate.
    static constexpr int32_t kChorusLineSize = 2048;

    // Initialised for 44100 Hz with the construction controls (VOLUME 50, DISTORTION 0, 50,
    // 50, 50, PRESENCE 0, OUTPUT 64, BLEND 0, "Cho", SPEED 75, DEPTH 50, cabinet 8, level 2,
    // variant 0, 64, 64). Throws std::bad_alloc like any allocation.
    VstTKHeritageClean();
    virtual ~VstTKHeritageClean();

    // The model's own cabinet records for cabinet 11 and above (cleanCabinetRecord).
    static const CabinetRecord& cabinetRecordOf(int32_t cabinet, int32_t variant)
    {
        return cleanCabinetRecord(cabinet, variant);
    }

    const CabinetCoefficients& cabinet() const { return coefficients_.cabinet; }
    int32_t chorusBaseDelay() const { return coefficients_.baseDelay; }
    // The chorus tap's latest position in samples behind the write point (before the line's
    // index mask): its whole part plus the base delay, and one more for the interpolation.
    int32_t chorusTap() const { return state_.tap; }

private:
    friend class AmpEngineFrame<VstTKHeritageClean>;

    // The gliding coefficients.
    enum Smoothed : int32_t {
        kBypass = kBypassSmoother,
        kOutputGain,
        kPreGain,
        kCrossfade,
        kTone,
        kVolumeGain = kTone + 9,
        kVolumeSection,
        kChorusRate = kVolumeSection + 3,
        kModulationSmoothing,
        kModulationOffset,
        kModulationDepth,
        kDryGain,
        kWetGain,
        kSmoothedCount
    };

    struct Coefficients {
        double inputGain = 0.0;
        HighPassIntegratorCoefficients integrator;
        CleanDistortion distortion;
        double distortionFeedback = 0.0;
        CorrectedLowPassCoefficients distortionLowPass, postLowPass;
        double highPass = 0.0, limiterHighPass = 0.0;
        double tone8 = 0.0;
        CabinetCoefficients cabinet;
        double oscillatorSmoothing = 0.0;
        BiquadCoefficients wetLowPass;
        double wetHighPass = 0.0;
        int32_t baseDelay = 0;
    };

    struct State {
        double integrator = 0.0, shelf = 0.0, lowPass = 0.0, previousLowPass = 0.0;
        double feedback = 0.0, distortionLowPass = 0.0;
        ToneStackState tone;
        double volume = 0.0, postLowPass = 0.0, highPass = 0.0, limiter1 = 0.0, limiter2 = 0.0;
        CabinetState cabinet;
        double oscillator = 0.0, tapPosition = 0.0, direction = 0.0, trigger = 0.0; // s0..s3
        BiquadState wetLowPass;
        double wetHighPass = 0.0;
        int32_t tap = 0;
    };

    void restart();
    void updateParameter(int32_t index);
    void updateVolume();
    void updateMix();
    void updateModulation();
    double distortionStage(double h);
    double chorus(double b);
    double model(double x);

    Coefficients coefficients_;
    SmootherBank<kSmoothedCount> smoothers_;
    std::array<int16_t, kControlCount> controls_;
    State state_;
    DelayLine line_;
    DelayLine chorusLine_;
    double longestDelay_; // seconds, of every cabinet record
};

} // namespace qb::ampsim
