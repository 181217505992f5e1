#pragma once
// The frame every amp engine shares: the control values and the rate change, the block loop
// with its bypass crossfade, the four level meters and the path for silent input, the
// coefficient smoothers, the cabinet controls and the dither. An engine derives from
// AmpEngineFrame<Engine> and supplies, as members the frame may reach (a friend):
//   enum values kCabinet, kCabinetLevel, kCabinetVariant (the last control a rate change
//                redesigns) and kControlCount;
//   std::array<int16_t, kControlCount> controls_;
//   SmootherBank<N> smoothers_;          smoother 0 is the bypass crossfade
//   void restart();                      clears the states and lines, designs the fixed parts
//   void updateParameter(int32_t index); redesigns what control index moves
//   double model(double x);              one sample of left + right through the model
// An engine with cabinet records of its own hides cabinetRecordOf.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "ampsim/AmpBlocks.h"
#include "ampsim/AmpCabinet.h"
#include "ampsim/AmpDesigns.h"
#include "ampsim/AmpTables.h"
#include "ampsim/Rand15.h"
#include "ampsim/Smoother.h"
#include "framework/OLevelDetector.h"

namespace qb::ampsim {

// A host sample as the model takes it: what is not finite is silence.
inline double finiteOrSilence(float x)
{
    return std::isfinite(x) ? double(x) : 0.0;
}

// Input gain of a model's input level control (40..88 in 1 dB steps, 64 = 0 dB): 1/64 at 64.
inline double modelInputGain(int32_t level)
{
    return double(dbIndexQ15(level, 4) >> 2) / 32768.0;
}

// Output gain of a model's output level control (0.5 dB steps around 64): 0.5 at 64.
inline double modelOutputGain(int32_t level)
{
    return dbStepGain(int16_t((level - 64) * 2)) * 0.5;
}

// The OUTPUT knob 0..127: the gain (OUTPUT/127)^2 its value text shows, times 0.5.
inline double outputKnobGain(int32_t output)
{
    const double o = output / 127.0;
    return o * o * 0.5;
}

// Threads: the engine's parameter operations and setSampleRate run on the thread that
// changes parameters or activates the plug-in, the block operations on the audio thread;
// no lock, as in the framework's other cores.
template <class Engine> class AmpEngineFrame {
public:
    // Smoother 0 of every engine.
    static constexpr int32_t kBypassSmoother = 0;

    // Full re-initialisation at rate: clears every state and line (the cabinet's sized
    // anew), redesigns all coefficients from the controls up to the cabinet variant and
    // settles every smoother, so that values set before take effect at once. Rates that are
    // not positive and finite are ignored. Allocates. [main-thread]
    void setSampleRate(double rate)
    {
        if (!(rate > 0.0) || !std::isfinite(rate))
            return;
        sampleRate_ = rate;
        random_.seed(1);
        engine().restart();
        for (int32_t i = 0; i <= Engine::kCabinetVariant; ++i)
            engine().updateParameter(i);
        engine().smoothers_.init(rate);
        for (OLevelDetector& d : detectors_)
            d.setSampleRate(rate);
        meterLevels_.fill(0.0f);
    }

    // [main-thread] Stores value (as 16 bits) and redesigns that control's coefficients; an
    // index outside the engine's controls is ignored. Moved coefficients glide once
    // smoothing is started.
    void setParameter(int32_t index, int32_t value)
    {
        if (index < 0 || index >= Engine::kControlCount)
            return;
        engine().controls_[size_t(index)] = int16_t(value);
        engine().updateParameter(index);
    }
    int16_t control(int32_t index) const { return engine().controls_[size_t(index)]; }

    // [main-thread] 0 processed, 1 bypassed; reached through the bypass smoother.
    void setBypassTarget(double value) { engine().smoothers_.target[kBypassSmoother] = value; }
    // [main-thread] Lets the smoothers glide until every one has reached its target.
    void startSmoothing(bool flag) { smoothing_ = flag; }

    // [audio-thread, no-alloc] frames samples of channels 0 (left) and lastChannel (right);
    // both outputs receive the model of left + right, crossfaded with each side's dry
    // signal by the bypass. Inputs and outputs may be the same buffers.
    void process(float** inputs, float** outputs, int32_t frames, int32_t lastChannel)
    {
        const float* inL = inputs[0];
        const float* inR = inputs[lastChannel];
        float* outL = outputs[0];
        float* outR = outputs[lastChannel];
        // The input meters before the outputs may overwrite the inputs.
        meterPeak(0, inL, frames);
        meterPeak(1, inR, frames);
        for (int32_t i = 0; i < frames; ++i) {
            // A sample that is not finite is heard as silence: inside the model's recursions
            // it would stay for good.
            const double left = finiteOrSilence(inL[i]), right = finiteOrSilence(inR[i]);
            settleSmoothers();
            const double wet = engine().model(left + right);
            const double m = current(kBypassSmoother);
            outL[i] = flushToFloat(m * left + (1.0 - m) * wet);
            outR[i] = flushToFloat(m * right + (1.0 - m) * wet);
        }
        // The output meters see the samples as written: a dithered silence is 0 there.
        meterPeak(2, outL, frames);
        meterPeak(3, outR, frames);
        for (size_t i = 0; i < 4; ++i)
            meterLevels_[i] = float(detectors_[i].getPeak());
    }

    // [audio-thread, no-alloc] The path for silent input: both outputs left + right, the
    // meters decaying toward 0; the output meters show the input detectors.
    void processBypass(float** inputs, float** outputs, int32_t frames, int32_t lastChannel)
    {
        const bool feedLeft
            = detectors_[0].getPeak() >= kSilentMeterFloor || detectors_[2].getPeak() >= kSilentMeterFloor;
        const bool feedRight
            = detectors_[1].getPeak() >= kSilentMeterFloor || detectors_[3].getPeak() >= kSilentMeterFloor;
        if (frames > 0 && feedLeft) {
            detectors_[0].processPeak(0.0);
            detectors_[2].processPeak(0.0);
        }
        if (frames > 0 && feedRight) {
            detectors_[1].processPeak(0.0);
            detectors_[3].processPeak(0.0);
        }
        const float* inL = inputs[0];
        const float* inR = inputs[lastChannel];
        float* outL = outputs[0];
        float* outR = outputs[lastChannel];
        for (int32_t i = 0; i < frames; ++i) {
            const float sum = flushToFloat(finiteOrSilence(inL[i]) + finiteOrSilence(inR[i]));
            outL[i] = sum;
            outR[i] = sum;
        }
        meterLevels_ = { float(detectors_[0].getPeak()), float(detectors_[1].getPeak()),
            float(detectors_[0].getPeak()), float(detectors_[1].getPeak()) };
    }

    // [main-thread] Clears the four level detectors and the meter levels.
    void resetMeters()
    {
        for (OLevelDetector& d : detectors_)
            d.reset();
        meterLevels_.fill(0.0f);
    }

    // Linear peak levels of the last block: input L, input R, output L, output R.
    const float* meterLevels() const { return meterLevels_.data(); }
    double sampleRate() const { return sampleRate_; }
    // Whether the smoothers still glide.
    bool smoothing() const { return smoothing_; }

protected:
    AmpEngineFrame()
        : detectors_ { OLevelDetector(44100.0), OLevelDetector(44100.0), OLevelDetector(44100.0),
            OLevelDetector(44100.0) }
    {
    }
    ~AmpEngineFrame() = default;
    AmpEngineFrame(const AmpEngineFrame&) = delete;
    AmpEngineFrame& operator=(const AmpEngineFrame&) = delete;

    // Sets the construction controls and initialises the engine for 44100 Hz: the cabinet
    // line exists from the start, so a block before the host's rate is safe. For the
    // engine's constructor.
    template <size_t N> void start(const int16_t (&controls)[N])
    {
        static_assert(N == size_t(Engine::kControlCount));
        std::copy(std::begin(controls), std::end(controls), engine().controls_.begin());
        setSampleRate(44100.0);
    }

    // The record of cabinet 1..10 and variant 0..1; cabinet 0 (or one outside the table)
    // selects the neutral record.
    static const CabinetRecord& cabinetRecordOf(int32_t cabinet, int32_t variant)
    {
        return cabinetRecords()[cabinetRecordIndex(cabinet, variant)];
    }

    // The cabinet controls: the cabinet and its variant redesign the stage, the level only
    // the reflection gain. False for any other control.
    bool updateCabinet(int32_t index, CabinetCoefficients& c)
    {
        const auto& k = engine().controls_;
        if (index == Engine::kCabinet || index == Engine::kCabinetVariant) {
            designCabinet(c, sampleRate_,
                Engine::cabinetRecordOf(k[Engine::kCabinet], k[Engine::kCabinetVariant]),
                k[Engine::kCabinetLevel]);
            return true;
        }
        if (index == Engine::kCabinetLevel) {
            setCabinetLevel(c, k[Engine::kCabinetLevel]);
            return true;
        }
        return false;
    }

    // The dither of one stage call (|d| < 3.7e-293). [audio-thread, no-alloc]
    double dither() { return ditherFromDraw(random_.next()); }

    double current(int32_t s) const { return engine().smoothers_.current[size_t(s)]; }
    void setTarget(int32_t s, double target) { engine().smoothers_.target[size_t(s)] = target; }

    // A first-order section glides as its runtime form {x, x + y, z - 1} in three smoothers
    // from first on.
    void setSectionTargets(int32_t first, const SectionCoefficients& c)
    {
        setTarget(first, c.x);
        setTarget(first + 1, c.x + c.y);
        setTarget(first + 2, c.z - 1.0);
    }
    double section(int32_t first, double in, double& state) const
    {
        return firstOrderSection(in, current(first), current(first + 1), current(first + 2), state);
    }

    // The tone stack glides as k0..k7 and k9 in nine smoothers from first on; k8 is set
    // directly.
    void setToneStackTargets(int32_t first, const ToneStackCoefficients& k, double& k8)
    {
        for (int32_t i = 0; i < 8; ++i)
            setTarget(first + i, k.k[i]);
        k8 = k.k[8];
        setTarget(first + 8, k.k[9]);
    }
    QB_AMP_BLOCK double toneStackOf(int32_t first, double k8, double x, ToneStackState& s) const
    {
        // Listed, not gathered in a loop: the copy loop cost as much as the stack itself.
        const double* m = &engine().smoothers_.current[size_t(first)];
        const double k[10] = { m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], k8, m[8] };
        return toneStack(x, k, s);
    }

private:
    // 2^-11: below this the silent path stops feeding its meters.
    static constexpr double kSilentMeterFloor = 1.0 / 2048.0;

    Engine& engine() { return static_cast<Engine&>(*this); }
    const Engine& engine() const { return static_cast<const Engine&>(*this); }

    // The meters show peaks only: a block is one window of its largest magnitude.
    void meterPeak(size_t meter, const float* samples, int32_t frames)
    {
        if (frames > 0)
            detectors_[meter].processPeak(blockPeak(samples, frames));
    }

    void settleSmoothers()
    {
        if (!smoothing_)
            return;
        if (engine().smoothers_.advance())
            smoothing_ = false;
    }

    double sampleRate_ = 44100.0;
    OLevelDetector detectors_[4];
    std::array<float, 4> meterLevels_ {};
    Rand15 random_;
    bool smoothing_ = false;
};

} // namespace qb::ampsim
