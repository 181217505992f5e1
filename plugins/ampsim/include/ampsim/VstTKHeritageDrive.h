#pragma once
// The DRIVE amp model: a high-gain amplifier with three valve stages, a MASTER control and an
// AMP TYPE switch among six voicings that change the gain network, the treble/presence
// network, a voicing section and the tone stack. It has the frame of the LEAD engine: a
// mono model of left + right on both outputs, the tone stage at twice the sample rate at
// 48 kHz and below, a smoothed bypass crossfade and four level meters.

#include <array>
#include <cstdint>

#include "ampsim/AmpBlocks.h"
#include "ampsim/AmpCabinet.h"
#include "ampsim/AmpDesigns.h"
#include "ampsim/AmpEngineFrame.h"
#include "ampsim/AmpTables.h"
#include "ampsim/FirDecimator.h"
#include "ampsim/Smoother.h"

namespace qb::ampsim {

// One AMP TYPE's voicing: gain network variant N (0 or 1), shape S (2 or 3), flags G and W.
struct DriveVoicing {
    int16_t network, shape, g, w;
};

// The voicing of AMP TYPE 0..5 ("Raw1", "Raw2", "Vintage1", "Vintage2", "Modern1",
// "Modern2"); other values are held to that range.
const DriveVoicing& driveVoicing(int32_t ampType);

// Where the treble/presence pair reads its table: the column (0..4, from PRESENCE or fixed
// by the voicing) and row (0..10, from TREBLE) positions and which table.
struct TreblePresencePosition {
    double column = 0.0;
    double row = 0.0;
    TreblePresenceTable table = TreblePresenceTable::kA;
};
// TREBLE and PRESENCE 0..100; positions outside the table are held to its edges.
TreblePresencePosition treblePresencePosition(const DriveVoicing& v, int32_t treble, int32_t presence);

// The five planes at a position, bilinear between the neighbouring rows and columns (the
// last row and column interpolate with themselves): corner frequencies in Hz, shelf gains
// in dB, the output gain linear.
struct TreblePresenceValues {
    double frequency1 = 0.0, gain1Db = 0.0, frequency2 = 0.0, gain2Db = 0.0, gain = 0.0;
};
TreblePresenceValues treblePresenceValues(const TreblePresencePosition& at);

// The voicing section after the master (tone section 3) with the corners of the tone
// high-pass (phi1) and of the output valves' coupling (phi2), in Hz.
struct DriveVoicingSection {
    enum Design { kRcNetwork, kHighShelf, kOnePoleWithZero };
    Design design = kRcNetwork;
    const RcNetworkParts* rc = nullptr; // the network's parts for kRcNetwork
    SectionCoefficients section;
    double phi1 = 0.0, phi2 = 0.0;
};
// At the tone stage's rate fs, PRESENCE 0..100.
DriveVoicingSection designDriveVoicingSection(double fs, const DriveVoicing& v, int32_t presence);

// The limiter after the second valve: negative values pass scaled by -0.6225, positive ones
// are held at 0.01395; the result doubled and clipped.
inline double driveLimiter(double b)
{
    return clip(2.0 * std::min(b * -0.6225000023841858, 0.013949999585747719));
}

// The controls, the rate change, the block operations, the bypass and the meters are the
// frame's (AmpEngineFrame.h), with its threads.
class VstTKHeritageDrive : public AmpEngineFrame<VstTKHeritageDrive> {
public:
    enum Control : int32_t {
        kAmpType, // 0..5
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

    // Initialised for 44100 Hz with the construction controls (Raw1, 50, 50, 50, 50, 50, 0,
    // 64, cabinet 6, level 2, variant 0, 64, 64). Throws std::bad_alloc like any allocation.
    VstTKHeritageDrive();
    virtual ~VstTKHeritageDrive();

    // 2 when the tone stage runs at twice the sample rate, else 1.
    double oversampling() const { return oversampler_.factor; }
    const CabinetCoefficients& cabinet() const { return coefficients_.cabinet; }
    // Tone-stage passes since construction (two per sample when oversampled).
    uint64_t toneStagePasses() const { return tonePasses_; }
    // The voicing section designed last, with its two corners.
    const DriveVoicingSection& voicingSection() const { return voicing_; }

private:
    friend class AmpEngineFrame<VstTKHeritageDrive>;

    // The gliding coefficients: bypass, master and output, the two preamp (gain network)
    // sections, the three tone sections (treble/presence pair and voicing) as
    // {x, x + y, z - 1}, and the tone stack's k0..k7, k9.
    enum Smoothed : int32_t {
        kBypass = kBypassSmoother,
        kMasterGain,
        kOutputGain,
        kPreamp1,
        kPreamp2 = kPreamp1 + 3,
        kToneSection1 = kPreamp2 + 3,
        kToneSection2 = kToneSection1 + 3,
        kToneSection3 = kToneSection2 + 3,
        kTone = kToneSection3 + 3,
        kSmoothedCount = kTone + 9
    };

    struct Coefficients {
        double inputGain = 0.0, outputGain = 0.0;
        TubeStageCoefficients valve1, valve2, valve3;
        PushPullCoefficients outputValves;
        double preampHighPass = 0.0, preampLowPass = 0.0;
        double toneLowPass1 = 0.0, toneLowPass2 = 0.0, toneHighPass = 0.0;
        double voicingHighPass = 0.0; // phi1
        double tone8 = 0.0;
        CabinetCoefficients cabinet;
    };

    struct State {
        double valve1 = 0.0, preampHighPass = 0.0, preamp1 = 0.0, preamp2 = 0.0;
        double preampLowPass = 0.0, previousGain = 0.0; // the preamp's one sample of delay
        double valve2 = 0.0, toneLowPass1 = 0.0, toneHighPass = 0.0, limited = 0.0;
        double toneLowPass2 = 0.0, valve3 = 0.0;
        ToneStackState tone;
        double toneSection1 = 0.0, toneSection2 = 0.0, toneSection3 = 0.0;
        double voicingHighPass = 0.0, voiced = 0.0;
        PushPullState outputValves;
        CabinetState cabinet;
    };

    void restart();
    void updateParameter(int32_t index);
    void updateVoicing();
    double preamp(double x);
    double toneStage(double x);
    double model(double x);

    Coefficients coefficients_;
    SmootherBank<kSmoothedCount> smoothers_;
    std::array<int16_t, kControlCount> controls_;
    DriveVoicingSection voicing_;
    State state_;
    ToneOversampler oversampler_;
    DelayLine line_;
    double longestDelay_; // seconds, of every cabinet record
    uint64_t tonePasses_ = 0;
};

} // namespace qb::ampsim
