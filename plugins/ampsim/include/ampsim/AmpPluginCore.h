#pragma once
// The plug-in core of every amp module: the framework's DSP object that forwards parameter
// values and rate changes to its model engine, runs the engine over the audio blocks of the
// software process path and publishes four meters (input L, input R, output L, output R)
// into the owning effect's meter buffer. One template serves the four models.

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <memory>

#include "ampsim/AmpModel.h"
#include "chstrip/ChStripMeters.h"
#include "framework/OOldEffect.h"
#include "framework/OOldPluginCore.h"
#include "framework/OProcessRecord.h"

namespace qb::ampsim {

// What the core asks of a model engine.
template <class E>
concept AmpEngine = requires(E e, float** buffers, int32_t n, double v)
{
    e.process(buffers, buffers, n, n);
    e.processBypass(buffers, buffers, n, n);
    e.setSampleRate(v);
    e.setParameter(n, n);
    e.setBypassTarget(v);
    e.startSmoothing(true);
    e.resetMeters();
    {
        e.meterLevels()
        } -> std::convertible_to<const float*>;
};

// The core's implementation object: owns the engine.
template <AmpEngine Engine> class AmpCoreImp {
public:
    AmpCoreImp()
        : engine(std::make_unique<Engine>())
    {
    }
    virtual ~AmpCoreImp() = default;

    std::unique_ptr<Engine> engine;
};

// Model: a type with `using Engine = ...;` and `static constexpr AmpModel kModel`.
// Threads: process paths [audio-thread, no-alloc]; setParameter, setSampleRate, resume and
// suspend come from the framework on the thread that changes parameters or activates the
// plug-in. No lock, as in the framework's other cores.
template <class Model> class AmpPluginCore : public OOldPluginCore {
public:
    using Engine = typename Model::Engine;
    static constexpr AmpModel kModel = Model::kModel;
    static constexpr AmpModelConstants kConstants = ampModel(Model::kModel);

    // The engine starts at 44100 Hz; an allocation failure leaves nothing behind.
    explicit AmpPluginCore(OEffect* owner)
        : OOldPluginCore(owner)
        , imp_(std::make_unique<AmpCoreImp<Engine>>())
    {
        alive_ = true;
    }
    ~AmpPluginCore() override { alive_ = false; }

    // The framework's mono entry (no channel counts): left and right are channel 0.
    void processReplacing(float** inputs, float** outputs, int32_t frames) override
    {
        if (buffersUsable(inputs, outputs, frames, 0))
            processBlock(inputs, outputs, frames, 0);
    }
    void processSilentInput(float** inputs, float** outputs, int32_t frames) override
    {
        if (buffersUsable(inputs, outputs, frames, 0))
            processBypassed(inputs, outputs, frames, 0);
    }

    // 999 (and nothing touched) for 64-bit samples. Offline blocks apply their parameter
    // points first. Silent input after a silent output takes the bypassed path. Channel 0 is
    // left and the last channel both sides have is right; a block without channels or
    // frames does nothing. Answers 0.
    int32_t process(OProcessRecord& record) override
    {
        if (record.sampleSize != 0)
            return 999;
        if (record.mode == 2)
            processParameterQueue(record.parameterChanges);
        const int32_t last = std::min({ record.inputChannels, record.outputChannels, int32_t(2) }) - 1;
        if (!buffersUsable(record.inputs, record.outputs, record.frames, last))
            return 0;
        if (record.silenceFlags != 0 && isSilent())
            processBypassed(record.inputs, record.outputs, record.frames, last);
        else
            processBlock(record.inputs, record.outputs, record.frames, last);
        return 0;
    }

    // A host-bypassed effect still runs the model: BYPASS is the engine's crossfade.
    int32_t processBypassed(OProcessRecord& record) override { return process(record); }

    // Kept only: the layout comes with each block.
    void setChannelCount(int32_t inputs, int32_t outputs) override
    {
        ioCounts_[0] = inputs;
        ioCounts_[1] = outputs;
    }

    int32_t getTailSamples() override { return int32_t(sampleRate_ * kConstants.tailSeconds); }

    // BYPASS moves the engine's crossfade target; every other parameter goes to the engine as
    // an integer (truncated toward zero). Both start the smoothing.
    void setParameter(int32_t index, float plain) override
    {
        if (!alive_)
            return;
        if (index == kConstants.bypassIndex)
            engine().setBypassTarget(plain);
        else
            engine().setParameter(index, truncated(plain));
        engine().startSmoothing(true);
    }

    void setSampleRate(double rate) override
    {
        if (!alive_ || !(rate > 0.0) || !std::isfinite(rate))
            return;
        sampleRate_ = rate;
        engine().setSampleRate(rate);
    }

    // Re-initialises the engine at the stored rate (every state, smoother and meter).
    void resume() override { engine().setSampleRate(sampleRate_); }

    // Clears the engine's detectors and the effect's four meters.
    void suspend() override
    {
        engine().resetMeters();
        if (OOldEffect* effect = getOldOwner()) {
            for (int32_t i = 0; i < 4; ++i)
                effect->resetMeterValue(i, 0.0f);
        }
    }

    // One block through the engine, then the four meters. lastChannel 0 is a mono layout:
    // both sides read and write channel 0, so the model hears twice the channel.
    void processBlock(float** inputs, float** outputs, int32_t frames, int32_t lastChannel)
    {
        engine().process(inputs, outputs, frames, lastChannel);
        publishMeters();
    }
    void processBypassed(float** inputs, float** outputs, int32_t frames, int32_t lastChannel)
    {
        engine().processBypass(inputs, outputs, frames, lastChannel);
        publishMeters();
    }

    Engine& engine() { return *imp_->engine; }
    double sampleRate() const { return sampleRate_; }
    int32_t inputCount() const { return ioCounts_[0]; }
    int32_t outputCount() const { return ioCounts_[1]; }

private:
    // A host value as the engine's integer control: NaN is 0 and huge values hold at the
    // int32 range, where a plain conversion would be undefined.
    static int32_t truncated(float plain)
    {
        if (std::isnan(plain))
            return 0;
        return int32_t(std::clamp(double(plain), -2147483648.0, 2147483647.0));
    }

    static bool buffersUsable(float** inputs, float** outputs, int32_t frames, int32_t lastChannel)
    {
        if (inputs == nullptr || outputs == nullptr || frames <= 0 || lastChannel < 0)
            return false;
        for (int32_t c = 0; c <= lastChannel; ++c) {
            if (inputs[c] == nullptr || outputs[c] == nullptr)
                return false;
        }
        return true;
    }

    void publishMeters()
    {
        OOldEffect* effect = getOldOwner();
        if (effect == nullptr)
            return;
        const float* levels = engine().meterLevels();
        for (int32_t i = 0; i < 4; ++i)
            effect->pushMeterValue(i, static_cast<float>(chstrip::levelToMeterPosition(levels[i])));
    }

    double sampleRate_ = 44100.0;
    std::unique_ptr<AmpCoreImp<Engine>> imp_;
    int32_t ioCounts_[2] = { 1, 1 };
    bool alive_ = false;
};

} // namespace qb::ampsim
