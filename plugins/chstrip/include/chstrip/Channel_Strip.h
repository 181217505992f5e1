#pragma once
// The channel strip's DSP core: compressor with a stereo-linked, side-chain-equalised
// detector, three-band EQ (low shelf, peaking mid, high shelf), total gain and a
// click-free bypass, with gain-reduction and output meters.

#include <array>
#include <cstdint>
#include <mutex>

#include "chstrip/ChStripEqFilter.h"
#include "chstrip/ChStripParameters.h"
#include "framework/OLevelDetector.h"
#include "framework/OOldPluginCore.h"

namespace qb::chstrip {

// Owned by the channel-strip effect, which serialises parameter intake and processing.
// The graph queries may run on another thread than setParameter: both take the settings
// lock; processing never does. Meters go to the owner's pushMeterValue (meter 0 gain
// reduction, 1 left or mono level, 2 right level; positions 0..1) when the owner is an
// OOldEffect.
class Channel_Strip : public OOldPluginCore {
public:
    // mono: the mono build (left channel only, two meters).
    explicit Channel_Strip(OEffect* owner, bool mono = false);

    // [audio-thread, no-alloc] processBlock in stereo, or in mono for the mono build.
    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    // [audio-thread, no-alloc] 999 for 64-bit samples (buffers untouched); offline blocks
    // apply their parameter queue first; then processBlock with the record's buffers.
    int32_t process(OProcessRecord& record) override;
    int32_t processBypassed(OProcessRecord& record) override { return process(record); }

    // [any-thread] Plain value truncated to its step (and held to the parameter's range);
    // indexes outside 0..21 are ignored. The owner orders it with processing.
    void setParameter(int32_t index, float plain) override;
    // [any-thread] Non-positive and non-finite rates are ignored. The owner orders it with
    // processing.
    void setSampleRate(double rate) override;
    // Resets the level detectors and publishes 0 for every meter.
    void suspend() override;
    void resetMeters();

    // [audio-thread, no-alloc] channelIndex 1: stereo; 0: mono (left only).
    void processBlock(float** inputs, float** outputs, int32_t frames, int32_t channelIndex);

    // [any-thread] Graph queries. EQ magnitude in dB at frequency (limited to 0.48 x the
    // rate) of band 1 low, 2 mid, 3 high, else of the three together; bypasses ignored.
    double getEqResponse(double frequency, int32_t band) const;
    // Output dB of the static compressor curve for input dB.
    double getCompressorCurveDb(double inputDb) const;
    // Hz or dB of band 1, 2 or 3; -1 otherwise.
    double getBandFrequency(int32_t band) const;
    double getBandGain(int32_t band) const;

    // Settings, for tests and display.
    double getThreshold() const;
    double getMakeupTarget() const;
    double getAttackCoefficient() const { return attack_; }
    double getReleaseCoefficient() const { return release_; }
    double getRatioTerm() const;
    double getSmoothingCoefficient() const { return smoothing_; }
    double getSampleRate() const { return sampleRate_; }
    bool isMono() const { return mono_; }

private:
    struct Band {
        double frequency;
        double gain;
        double q;
        double shape;
        double reference;
    };
    enum Section { kLowSection, kMidSection, kHighSection, kSideChainSection };

    // The detector's 10 Hz high-pass, first order: y = b0 x + b1 x[n-1] + a1 y[n-1].
    struct Highpass {
        double b0 = 0.0, b1 = 0.0, a1 = 0.0;
        std::array<double, 2> x1 {}, y1 {}; // per channel
    };

    // Blocks run in chunks of this many frames, each stage over the whole chunk in turn.
    static constexpr int32_t kChunk = 64;
    // A chunk's signals between the stages.
    struct Scratch {
        alignas(16) double dryL[kChunk];
        alignas(16) double dryR[kChunk];
        alignas(16) double left[kChunk];
        alignas(16) double right[kChunk];
        alignas(16) double values[kChunk];
        alignas(16) double gains[kChunk];
        alignas(16) double a[kChunk];
        alignas(16) double b[kChunk];
    };

    void scaleTimeConstants();
    void computeThreshold();
    void computeMakeupGain();
    void redesign(Section section);
    // Stores value in member of a band and redesigns its section; same: the band already
    // holds it, and its filters only mark their design pending, as a fresh design does.
    void setBand(Section section, double Band::*member, double value, bool same);
    double smooth(double current, double target) const;
    // values[0..count) of current gliding to target, one smooth() per sample.
    void ramp(double& current, double target, double* values, int32_t count) const;
    double kneeGain(double g, double r) const;
    void processChunk(const float* inL, const float* inR, float* outL, float* outR, int32_t count);
    // The compressor's gain per sample of the dry signals (right null: mono).
    void computeCompressorGains(const double* dryL, const double* dryR, double* gains, int32_t count);
    void detectorHighpass(int32_t channel, double* samples, int32_t count);
    void publish(int32_t meter, double value);

    const bool mono_;
    mutable std::mutex settingsMutex_;

    double sampleRate_ = 44100.0;
    double attackUnscaled_ = 0.0;
    double releaseUnscaled_ = 0.0;
    double attack_ = 0.0;
    double release_ = 0.0;
    double attackRoot_ = 0.0; // sqrt(0.00018 / (6.25 x scaled attack)) of the detector
    double driveOffset_ = 0.0;
    double thresholdOffset_ = 0.0;
    double makeupAmount_ = 0.5;
    double threshold_ = 0.0;
    double thresholdLinear_ = 1.0; // 10^(threshold/20)
    double ratioTerm_ = 0.0;
    double ratioSmoothed_ = 0.0;
    int32_t knee_ = 1;
    double makeupTarget_ = 1.0;
    double makeupGain_ = 0.0;
    double totalTarget_ = 1.0;
    double totalGain_ = 1.0;
    int32_t eqBypass_ = 0;
    int32_t compBypass_ = 0;
    double bypassTarget_ = 0.0;
    double bypassMix_ = 0.0;
    double smoothing_ = 0.0;
    double envelope_ = -1.5;
    uint32_t random_ = 1;

    std::array<Band, 4> bands_;
    // The step each parameter's values were computed from; kNoStep before the first.
    static constexpr int32_t kNoStep = INT32_MIN;
    std::array<int32_t, kParamCount> steps_;
    // [section][channel]
    std::array<std::array<ChStripEqFilter, 2>, 4> sections_;
    Highpass highpass_;
    Scratch scratch_ {};
    OLevelDetector gainReductionMeter_;
    std::array<OLevelDetector, 2> levelMeters_;
};

} // namespace qb::chstrip
