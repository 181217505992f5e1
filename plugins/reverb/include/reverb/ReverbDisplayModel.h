#pragma once
// What the reverb editor's graph draws, computed from the parameter steps alone (never from
// the DSP core): the decay envelope of the current type, the display filters of HPF and LPF
// and the reverb-time factors that High Ratio and Low Ratio give per frequency. It always
// works at 44.1 kHz. [main-thread]

#include <array>
#include <cstdint>
#include <memory>

#include "framework/OFilterSection.h"
#include "reverb/ReverbDecayModel.h"
#include "reverb/ReverbType.h"

namespace qb::reverb {

class ReverbDisplayModel {
public:
    static constexpr int32_t kPoints = 280; // time points of a decay curve
    static constexpr double kRate = 44100.0;
    static constexpr double kHighShelfHz = 4000.0;

    // Hall, a 500 ms window, every step at its parameter's minimum.
    ReverbDisplayModel();
    ~ReverbDisplayModel();
    ReverbDisplayModel(const ReverbDisplayModel&) = delete;
    ReverbDisplayModel& operator=(const ReverbDisplayModel&) = delete;

    // Selects the type's envelope and applies the steps it depends on again.
    void setType(ReverbType type);
    ReverbType getType() const { return type_; }

    // Steps, each clamped to its parameter's range (0 and below give 1 for High Ratio and Mix).
    void setReverbTime(int32_t step); // 0..69
    void setInitialDelay(int32_t step); // 0..127
    void setDiffusion(int32_t step); // 0..10
    void setRoomSize(int32_t step); // 0..31
    void setDecay(int32_t step); // 0..63
    void setHpf(int32_t step); // 0..52
    void setLpf(int32_t step); // 34..60
    void setHighRatio(int32_t step); // 1..10
    void setLowRatio(int32_t step); // 1..14
    void setLowFreq(int32_t step); // 1..59
    void setMix(int32_t step); // 1..127
    // By parameter index 0..10 (ReverbParameter); other indexes are ignored.
    void setStep(int32_t parameter, int32_t step);
    // The stored step of parameter index 0..10; 0 for others.
    int32_t getStep(int32_t parameter) const;

    // Visible time span of the graph (ms).
    void setWindow(double ms) { window_ = ms; }
    double getWindow() const { return window_; }

    double initialDelayMs() const { return initialDelayMs_; }
    double hpfHz() const { return hpfHz_; }
    double lpfHz() const { return lpfHz_; }
    double lowFreqHz() const { return lowFreqHz_; }

    // HPF and LPF display filters together at hz (dB).
    double filterDb(double hz) const;
    // High-ratio shelf and low-ratio shelf together at hz (dB).
    double ratioDb(double hz) const;
    // Reverb-time factor at hz: 10^(ratioDb / 20), 0 where the sum is exactly -100 dB.
    double reverbTimeFactor(double hz) const;
    // The factor of decay layer 0..2 (100 Hz, 1 kHz, 10 kHz).
    double frequencyGain(int32_t layer) const { return decay().getFrequencyGain(layer); }

    // The envelope of the current type.
    const ReverbDecayModel& decay() const { return *current_; }
    // T, A, I + T and I + A in ms.
    double reverbTimeMs() const { return current_->reverbTimeMs(); }
    double attackMs() const { return current_->attackMs(); }
    double endTimeMs() const { return current_->endTimeMs(); }
    double attackEndTimeMs() const { return current_->attackEndTimeMs(); }
    // Layer level t ms after the initial delay (the envelope's dB scale).
    double level(int32_t layer, double tMs) const { return current_->level(layer, tMs); }

private:
    void updateGains();
    void designLowShelf();

    ReverbType type_ = ReverbType::kHall;
    std::array<int32_t, 11> steps_ {};
    double window_ = 500.0;
    double initialDelayMs_ = 0.0;
    double hpfHz_ = 20.0;
    double lpfHz_ = 1000.0;
    double lowFreqHz_ = 22.0;
    std::array<std::unique_ptr<ReverbDecayModel>, kReverbTypeCount> models_;
    ReverbDecayModel* current_ = nullptr;
    OFilterSection hpf_;
    OFilterSection lpf_;
    OFilterSection highRatio_;
    OFilterSection lowRatio_;
};

} // namespace qb::reverb
