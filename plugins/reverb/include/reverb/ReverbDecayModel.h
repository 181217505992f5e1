#pragma once
// The decay envelope of one reverb type as the editor's graph draws it: a level table (dB
// per ms) built from measured envelope records at reference settings, stretched to the
// current Reverb Time, Room Size and Decay and, per drawn frequency, to the reverb-time
// factor the High Ratio and Low Ratio give there. [main-thread]

#include <array>
#include <cstdint>
#include <vector>

#include "reverb/ReverbType.h"

namespace qb::reverb {

// The three frequencies the graph draws a decay layer for: 100 Hz, 1 kHz, 10 kHz.
inline constexpr int32_t kDecayLayers = 3;
inline constexpr std::array<double, kDecayLayers> kDecayLayerHz = { 100.0, 1000.0, 10000.0 };

class ReverbDecayModel {
public:
    // The envelope's sample rate (Hz) and segment length (samples) of the records.
    static constexpr double kRate = 44100.0;
    static constexpr int32_t kSegmentSamples = 4000;

    // The type's envelope at its reference settings; steps start at the reference.
    explicit ReverbDecayModel(ReverbType type);

    ReverbType getType() const { return type_; }
    // Steps are clamped to their parameter's range; each recomputes the stretch.
    void setReverbTime(int32_t step); // 0..69
    void setRoomSize(int32_t step); // 0..31
    void setDecay(int32_t step); // 0..63
    // Reverb-time factor per layer (1 = the shown time); negative counts as 0.
    void setFrequencyGains(const std::array<double, kDecayLayers>& gains);
    void setInitialDelay(double ms) { initialDelayMs_ = ms; }

    int32_t getReverbTime() const { return reverbTime_; }
    int32_t getRoomSize() const { return roomSize_; }
    int32_t getDecay() const { return decay_; }
    double getFrequencyGain(int32_t layer) const;

    // The shown reverb time T and the attack part A at the current steps (ms).
    double reverbTimeMs() const { return reverbTimeMs_; }
    double attackMs() const { return attackMs_; }
    // Initial delay + T and initial delay + A (ms).
    double endTimeMs() const { return initialDelayMs_ + reverbTimeMs_; }
    double attackEndTimeMs() const { return initialDelayMs_ + attackMs_; }
    double initialDelayMs() const { return initialDelayMs_; }

    // Level of layer (0..2, clamped) t ms after the initial delay, in dB of the envelope's
    // scale (the records' gains; about 87 dB at the attack's end). Past the table the last
    // segment's slope continues.
    double level(int32_t layer, double tMs) const;

    // The reference measurement and its derived constants.
    const std::vector<float>& table() const { return table_; }
    int32_t tableLength() const { return int32_t(table_.size()); }
    double referenceReverbTimeMs() const { return referenceReverbTimeMs_; }
    double referenceAttackMs() const { return referenceAttackMs_; }
    int32_t referenceDecay() const { return referenceDecay_; }
    // Reference attack over reference reverb time; and the ratio in use (at most 0.4).
    double referenceAttackRatio() const { return referenceAttackMs_ / referenceReverbTimeMs_; }
    double attackRatio() const { return attackRatio_; }
    // ln(16) / 63: a Decay step stretches the attack by 16^(1/63).
    static double decayLaw();

private:
    void recompute();

    ReverbType type_;
    int32_t reverbTime_ = 0;
    int32_t roomSize_ = 0;
    int32_t decay_ = 0;
    int32_t referenceDecay_ = 0;
    std::array<double, kDecayLayers> gains_ { 1.0, 1.0, 1.0 };
    double initialDelayMs_ = 0.0;

    std::vector<float> table_;
    double lastSlopeDbPerMs_ = 0.0;
    double referenceReverbTimeMs_ = 1.0;
    double referenceAttackMs_ = 0.0;

    double reverbTimeMs_ = 0.0;
    double attackMs_ = 0.0;
    double attackRatio_ = 0.0;
    double attackScale_ = 1.0;
    std::array<double, kDecayLayers> scales_ {};
    std::array<double, kDecayLayers> offsets_ {};
};

} // namespace qb::reverb
