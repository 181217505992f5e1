#pragma once
// The reverb plug-in's DSP core: keeps the last value of each parameter, lets the register
// calculator rewrite the emulated program's registers, runs audio blocks through the
// program with a bypass crossfade, and reports two output levels as meters.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/OLevelDetector.h"
#include "framework/OOldPluginCore.h"
#include "reverb/CEmuSReverb.h"
#include "reverb/CFxSReverb.h"
#include "reverb/ReverbType.h"

namespace qb::reverb {

// Parameter indexes of the core (the plug-in's parameter order).
inline constexpr int32_t kCoreParameterCount = 12;
inline constexpr int32_t kBypassIndex = 11;
// Tap indexes of getTapValue.
inline constexpr int32_t kTapValueCount = 32;

// No lock: the host adapter must not run a parameter change and a block at the same time.
// Parameter, program, rate and block-size calls come from the host's threads through the
// owner effect; process runs on the audio thread and allocates only when a block is longer
// than the last block size.
class CSReverb : public OOldPluginCore {
public:
    // Builds the emulation and its calculator for type, then setSampleRate(44100).
    // std::bad_alloc passes on (nothing leaks).
    CSReverb(OEffect* owner, ReverbType type);
    ~CSReverb() override;

    // [audio-thread] 999 for 64-bit samples; offline blocks apply their parameter queue
    // first. Runs min(input, output channels) channels (at most two); a record without
    // channels, buffers or frames processes nothing. Clears the silence flags; answers 0.
    int32_t process(OProcessRecord& record) override;
    // The crossfade handles bypass: the same as process.
    int32_t processBypassed(OProcessRecord& record) override;
    // [audio-thread] frames of float audio; second: 1 when a right channel exists. The
    // inputs and outputs must hold frames samples per channel used.
    void processBlock(float** inputs, float** outputs, int32_t frames, int32_t second);

    // Index 0..10: the value rounded to a step for the calculator (a step the registers
    // were calculated from already calculates nothing); 11: Bypass (0 or 1). Other indexes
    // are ignored. Values are clamped before they are converted.
    void setParameter(int32_t index, float plain) override;
    // The calculator recalculates Diffusion, HPF, LPF and Mix for a new program number.
    void changeProgram(int32_t index) override;
    // Rounds rate to whole Hz for the emulation (which clears its memory), redesigns the
    // meters and the bypass smoothing, re-sends every stored value, then sizes the delay
    // memory to the type's layouts at the rate. A rate that is not finite and positive is
    // ignored.
    void setSampleRate(double rate) override;
    // Only the rates whose delays the calculator converts exactly (exactDelayRates), to the
    // whole Hz: at any other the reverb rings longer or shorter than it shows.
    bool supportsSampleRate(double rate) const override;
    // Sizes the block buffers for frames (negative = 0).
    void setBlockSize(int32_t frames) override;
    // Activation: the emulation's delay memory becomes resident here, so that no block
    // faults a page in (an instance that is never activated keeps it uncommitted).
    void resume() override;
    // Clears meters 0 and 1.
    void suspend() override;
    void resetMeters();

    // Tap 0..31 of the program's registers: a gain as 0..2000 (1000 = zero gain) or a delay
    // in 10-us units at rate; 1 for any other index, 0 for a delay at a rate <= 0.
    int32_t getTapValueAtRate(int32_t rate, int32_t index) const;
    int32_t getTapValue(int32_t index) const;

    // Last value of parameter index as sent to the core (0 outside 0..11).
    uint16_t getStoredValue(int32_t index) const;
    double getBypassMix() const { return bypassMix_; }
    const CEmuSReverb& getEmulation() const { return *emulation_; }
    const CFxSReverb& getCalculator() const { return *calculator_; }

private:
    std::unique_ptr<CEmuSReverb> emulation_;
    std::unique_ptr<CFxSReverb> calculator_;
    std::vector<double> input_;
    std::vector<double> output_;
    int32_t capacity_ = 0;
    int16_t bypassTarget_ = 0;
    double bypassCoefficient_;
    double bypassMix_ = 0.0;
    std::array<uint16_t, kCoreParameterCount> stored_ {};
    // Bit i: the registers of parameter i were calculated from stored_[i] at this rate.
    uint32_t calculated_ = 0;
    std::unique_ptr<OLevelDetector> leftLevel_;
    std::unique_ptr<OLevelDetector> rightLevel_;
};

} // namespace qb::reverb
