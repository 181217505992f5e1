/*
 * Supplies the default behaviour of an audio processing core: the event handlers here are empty
 * and the queries return fixed values. process() and processBypassed() take one block record, pass
 * its queued parameter changes to the owner and then pick one way to fill the outputs. That pick
 * depends on silent_, which updateSilenceFlags() works out from a block's outputs, so its verdict
 * steers the blocks processed after it. Status results are 0 for success and 999 for a refused
 * block.
 */
#include "framework/OPluginCore.h"

#include <cmath>
#include <cstring>

#include "framework/OEffect.h"
#include "framework/ParamChangeList.h"

namespace {

// 2^-30: below this every output sample counts as silence.
constexpr float kSilenceThreshold = 9.3132257462e-10f;

// Copies channel 0 and leaves other output channels as they were. memmove stays correct when both
// pointers name the same or overlapping memory, as with in-place processing.
void copyFirstChannel(float** inputs, float** outputs, int32_t frames)
{
    if (inputs == nullptr || outputs == nullptr || inputs[0] == nullptr || outputs[0] == nullptr
        || frames <= 0)
        return;
    std::memmove(outputs[0], inputs[0], sizeof(float) * size_t(frames));
}

} // namespace

OPluginCore::OPluginCore(OEffect* owner)
    : owner_(owner)
{
}

void OPluginCore::setVuBuffer(OVuBuffer* buffer)
{
    vuBuffer_ = buffer;
}

void OPluginCore::setMidiBuffer(OMidiEvent* buffer)
{
    midiBuffer_ = buffer;
}

void OPluginCore::setBypass(bool) { }

int32_t OPluginCore::setActive(bool state)
{
    if (state)
        onResume();
    else
        onSuspend();
    return 0;
}

void OPluginCore::processReplacing(float**, float**, int32_t) { }

void OPluginCore::processBypassReplacing(float** inputs, float** outputs, int32_t frames)
{
    copyFirstChannel(inputs, outputs, frames);
}

int32_t OPluginCore::process(OProcessRecord& record)
{
    // The buffers are handed on as float, so a record with another sample size is refused before
    // its parameter changes are applied.
    if (record.sampleSize != 0)
        return 999;
    if (record.mode == 2)
        processParameterQueue(record.parameterChanges);
    // Two conditions must agree: this block carries silence flags, and silent_ is still set from
    // an earlier updateSilenceFlags() call.
    if (record.silenceFlags != 0 && silent_)
        processSilentInput(record.inputs, record.outputs, record.frames);
    else
        processReplacing(record.inputs, record.outputs, record.frames);
    return 0;
}

int32_t OPluginCore::processBypassed(OProcessRecord& record)
{
    if (record.sampleSize != 0)
        return 999;
    if (record.mode == 2)
        processParameterQueue(record.parameterChanges);
    // Here silent_ decides alone; the flags of the record are not consulted.
    if (silent_)
        processSilentInput(record.inputs, record.outputs, record.frames);
    else
        processBypassReplacing(record.inputs, record.outputs, record.frames);
    return 0;
}

void OPluginCore::onParameter(int32_t, float) { }
void OPluginCore::setProgram(int32_t) { }
void OPluginCore::setChannelCount(int32_t, int32_t) { }
void OPluginCore::onSampleRate(double) { }
void OPluginCore::onBlockSize(int32_t) { }

int32_t OPluginCore::setChannelCounts(int32_t* inputs, int32_t* outputs)
{
    if (inputs == nullptr || outputs == nullptr)
        return 0;
    // Inputs and outputs are first capped, then outputs are made equal to inputs. With the default
    // limits, a request of 4 in and 1 out gives in = 2, then out = 2 and result 2; a request of 2
    // and 2 is kept and returns 0.
    int32_t in = *inputs;
    int32_t out = *outputs;
    int32_t result = 0;
    if (getMaxInputs() < in) {
        in = getMaxInputs();
        result = 2;
    }
    if (getMaxOutputs() < out) {
        out = getMaxOutputs();
        result = 2;
    }
    if (in != out) {
        out = in;
        result = 2;
    }
    // The handler gets the corrected pair, and it is called even when nothing had to be corrected.
    setChannelCount(in, out);
    *inputs = in;
    *outputs = out;
    return result;
}

int32_t OPluginCore::getMaxInputs()
{
    return 2;
}

int32_t OPluginCore::getMaxOutputs()
{
    return 2;
}

void OPluginCore::onSignal7() { }
void OPluginCore::onSignal8() { }
void OPluginCore::onResume() { }
void OPluginCore::onSuspend() { }

int32_t OPluginCore::getLatencySamples()
{
    return 0;
}

int32_t OPluginCore::getTailSamples()
{
    return 0;
}

void OPluginCore::midiEvent(int32_t, int32_t, int32_t, int32_t) { }
void OPluginCore::onForward(int32_t, int32_t, int32_t) { }

bool OPluginCore::reserved25()
{
    return false;
}

bool OPluginCore::reserved26()
{
    return false;
}

void OPluginCore::setOptionFlag(bool flag)
{
    optionFlag_ = flag;
}

bool OPluginCore::getOptionFlag()
{
    return optionFlag_;
}

bool OPluginCore::reserved29()
{
    return false;
}

int32_t OPluginCore::processParameterQueue(ParamChangeList* list)
{
    if (list == nullptr)
        return 0;
    int32_t count = 0;
    const int32_t result = list->getCount(&count);
    if (result != 0)
        return result;
    for (int32_t i = 0; i < count; ++i) {
        int32_t offset = 0, index = 0;
        float value = 0.0f;
        // The sample offset is fetched but not passed on, so changes reach the owner ahead of the
        // block's rendering, in list order. An entry that cannot be read is skipped and the loop
        // goes on.
        if (list->getEntry(i, &offset, &index, &value) == 0 && owner_ != nullptr)
            owner_->setParameterFromHost(index, value);
    }
    return result;
}

int32_t OPluginCore::getSideChainChannels(int32_t, int32_t* count)
{
    if (count != nullptr)
        *count = 0;
    return 0;
}

int32_t OPluginCore::updateSilenceFlags(OProcessRecord& record)
{
    // A block without flags ends the silent state. With flags set, outputs are scanned until one
    // block proves silent; after that the scan is skipped until a block without flags arrives.
    if (record.silenceFlags == 0) {
        silent_ = false;
        return 0;
    }
    if (silent_)
        return 0;
    // Silence is assumed first and withdrawn at the first frame whose loudest channel reaches the
    // threshold. A block with no frames or no output buffers therefore counts as silent.
    silent_ = true;
    for (int32_t i = 0; i < record.frames; ++i) {
        float peak = 0.0f;
        for (int32_t c = 0; c < record.outputChannels && record.outputs != nullptr; ++c) {
            if (record.outputs[c] == nullptr)
                continue;
            const float a = float(std::fabs(double(record.outputs[c][i])));
            if (a > peak)
                peak = a;
        }
        if (peak >= kSilenceThreshold) {
            record.silenceFlags = 0;
            silent_ = false;
            return 0;
        }
    }
    return 0;
}

bool OPluginCore::supportsSampleRate(double) const
{
    return true;
}

void OPluginCore::processSilentInput(float** inputs, float** outputs, int32_t frames)
{
    copyFirstChannel(inputs, outputs, frames);
}
