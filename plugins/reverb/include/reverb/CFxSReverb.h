#pragma once
// The reverb's register calculator: derives every register of the reverb program from
// the parameter steps, the sample rate and the type's constant tables.

#include <cstdint>
#include <span>

#include "reverb/CUpCalc.h"
#include "reverb/ReverbType.h"

namespace qb::reverb {

// Parameter steps of the calculator, in the order of the plug-in's parameters.
enum ReverbStep : int32_t {
    kStepReverbTime = 0, // 0..69
    kStepInitialDelay, // 0..127
    kStepDecay, // 0..63
    kStepRoomSize, // 0..31
    kStepDiffusion, // 0..10
    kStepHpf, // frequency index 0..60
    kStepLpf, // frequency index 0..60
    kStepHighRatio, // 0..10
    kStepLowRatio, // 0..14 (10 = flat)
    kStepLowFreq, // frequency index 0..60
    kStepMix, // 0..127 (64 = equal dry and wet)
    kReverbStepCount
};

// Filter kinds of designFirstOrder.
enum FirstOrderKind : int32_t {
    kLowPass = 0,
    kHighPass = 1,
    kLowShelf = 2,
};

// One first-order section: out := b0 in + b1 previous in + a1 previous out, with the Q15
// words the device holds beside the real values.
struct FirstOrderDesign {
    double b0 = 0.0;
    double b1 = 0.0;
    double a1 = 0.0;
    int16_t q15[3] = {};
};

// Bilinear design at frequency index (0..60, clamped) with gain index (64 = 0 dB) at rate
// (Hz). Frequencies at or above 0.4604166 x rate are designed with the prewarped value 8.
FirstOrderDesign designFirstOrder(int32_t kind, int32_t frequencyIndex, int32_t gainIndex, int32_t rate);

// Delay of x 10-us units in samples at rate: floor(x * m / 65536) with m by rate bin (two
// bins are exact shifts).
uint32_t delaySamples(int32_t rate, uint32_t units10us);
// Initial delay of y 100-us units in samples at rate: floor(y * n / 4096).
uint32_t initialDelaySamples(int32_t rate, uint32_t units100us);
// The rates (Hz) whose delays the two conversions above give exactly, ascending, 11025 to
// 96000. A rate between two of them takes the delays of the next one up, a rate above 96000
// those of 96000: the reverb would ring longer or shorter than it shows.
std::span<const int32_t> exactDelayRates();

// The type is fixed at construction, which loads the type's initial register set and
// calculates Reverb Time, the delay layout, High Ratio and Low Ratio for steps 0. Steps
// are used clamped to the range of the table or design they select, so no stored step
// reads outside a table.
class CFxSReverb : public CUpCalc {
public:
    static constexpr int32_t kParameterCount = 16;
    static constexpr int32_t kTapCount = 32;

    CFxSReverb(CLogicalRegs* registers, ReverbType type);

    // Deferred register writes; Diffusion, HPF, LPF and Mix when the program is calculated.
    void recalculateFilters() override;
    // calculate(index) when the program is calculated.
    void recalculateParameter(int32_t index) override;
    int32_t parameterCount() const override;
    int32_t parameterMinimum(int32_t index) const override;
    int32_t parameterMaximum(int32_t index) const override;
    int32_t tapCount() const override;
    int32_t tapMinimum(int32_t index) const override;
    int32_t tapMaximum(int32_t index) const override;

    // Groups 4, 5, 6 and 10.
    void recalculateAll();
    // The registers of one parameter group (groups 1..3 share the delay layout; 11 and
    // above do nothing).
    void calculate(int32_t group);
    void loadInitialRegisters();

    ReverbType getType() const { return type_; }
    // The largest address any delay layout of the type can hold at the current rate, over
    // every Room Size, Decay and Initial Delay step.
    uint32_t largestAddress() const;

private:
    void calculateReverbTime();
    void calculateLayout();
    void calculateDiffusion();
    void calculateFilter(
        int32_t kind, int32_t frequencyIndex, int32_t gainIndex, const uint16_t* ids, int32_t triples);
    void calculateLowShelf();
    void calculateMix();
    int32_t step(int32_t index, int32_t last) const;

    ReverbType type_;
};

} // namespace qb::reverb
