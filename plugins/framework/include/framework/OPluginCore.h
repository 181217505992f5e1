#pragma once
// The effect's DSP core: turns input buffers into output buffers for one effect.

#include <cstdint>

#include "framework/OProcessRecord.h"

class OEffect;
class OMidiEvent;
class OVuBuffer;
class ParamChangeList;

// Owned by its effect, which hands it every setting and parameter. Results: 0 success,
// 999 unsupported, 2 when a channel-count request had to change. [audio-thread] for the
// process operations (no allocation, no lock); settings arrive through the owner.
class OPluginCore {
public:
    explicit OPluginCore(OEffect* owner);
    virtual ~OPluginCore() = default;
    OPluginCore(const OPluginCore&) = delete;
    OPluginCore& operator=(const OPluginCore&) = delete;

    // Buffers are the effect's; the core only keeps the pointers.
    virtual void setVuBuffer(OVuBuffer* buffer);
    virtual void setMidiBuffer(OMidiEvent* buffer);
    virtual void setBypass(bool state);
    // true: onResume, false: onSuspend. Answers 0.
    virtual int32_t setActive(bool state);
    // The effect's audio routine; nothing here.
    virtual void processReplacing(float** inputs, float** outputs, int32_t frames);
    // Copies the first input channel to the first output channel.
    virtual void processBypassReplacing(float** inputs, float** outputs, int32_t frames);
    // 999 for 64-bit samples; offline blocks apply their parameter queue first; silent
    // input after a silent output takes processSilentInput.
    virtual int32_t process(OProcessRecord& record);
    virtual int32_t processBypassed(OProcessRecord& record);
    virtual void onParameter(int32_t index, float plain);
    virtual void setProgram(int32_t index);
    virtual void setChannelCount(int32_t inputs, int32_t outputs);
    virtual void onSampleRate(double rate);
    virtual void onBlockSize(int32_t size);
    // Limits the counts to the maxima and makes outputs follow inputs; 2 when it changed
    // them, else 0 (also for null pointers).
    virtual int32_t setChannelCounts(int32_t* inputs, int32_t* outputs);
    virtual int32_t getMaxInputs();
    virtual int32_t getMaxOutputs();
    virtual void onSignal7();
    virtual void onSignal8();
    virtual void onResume();
    virtual void onSuspend();
    virtual int32_t getLatencySamples();
    virtual int32_t getTailSamples();
    virtual void midiEvent(int32_t status, int32_t data1, int32_t data2, int32_t sampleOffset);
    virtual void onForward(int32_t a, int32_t b, int32_t c);
    virtual bool reserved25();
    virtual bool reserved26();
    virtual void setOptionFlag(bool flag);
    virtual bool getOptionFlag();
    virtual bool reserved29();
    // Applies every point through the owner's setParameterFromHost in list order (the
    // sample offsets are not used). A failing count query is answered unchanged.
    virtual int32_t processParameterQueue(ParamChangeList* list);
    // Writes 0 to count; answers 0 (no side chain).
    virtual int32_t getSideChainChannels(int32_t mainChannels, int32_t* count);
    // After processing: keeps the input's silence flags as the output's only while the
    // output stays below 2^-30. Answers 0.
    virtual int32_t updateSilenceFlags(OProcessRecord& record);
    // The same copy as processBypassReplacing.
    virtual void processSilentInput(float** inputs, float** outputs, int32_t frames);
    // Whether the model holds at rate (Hz); the component refuses a processing setup at any
    // other rate, so that the rate never reaches onSampleRate. true here.
    virtual bool supportsSampleRate(double rate) const;

    OEffect* getOwner() const { return owner_; }
    OVuBuffer* getVuBuffer() const { return vuBuffer_; }
    OMidiEvent* getMidiBuffer() const { return midiBuffer_; }
    bool isSilent() const { return silent_; }

private:
    OEffect* owner_;
    OVuBuffer* vuBuffer_ = nullptr;
    OMidiEvent* midiBuffer_ = nullptr;
    bool optionFlag_ = false;
    bool silent_ = false;
};
