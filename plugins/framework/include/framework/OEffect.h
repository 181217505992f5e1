#pragma once
// The framework's effect object: owns the core, the parameter storage and the meter and
// MIDI buffers, forwards settings to them and reports changes to its host link.

#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/OProcessRecord.h"
#include "framework/TimeInfo.h"

class OEffectWrapper;
class OMidiEvent;
class OParameterStorageBase;
class OPluginCore;
class OStream;
class OVuBuffer;
struct ParameterDescriptor;
struct ProgramDescriptor;

// Results: 0 success, 999 unsupported. No lock: the host adapters order the calls;
// process runs on the audio thread. The effect must be torn down with releaseAll before
// it is deleted; the destructor releases the framework use the adapter acquired.
class OEffect {
public:
    explicit OEffect(OEffectWrapper* link);
    virtual ~OEffect();
    OEffect(const OEffect&) = delete;
    OEffect& operator=(const OEffect&) = delete;

    virtual OEffectWrapper* getWrapper();
    // onInitialize.
    virtual int32_t initialize();
    // onTerminate, then deletes core, storage and both buffers (with notifications).
    virtual void releaseAll();
    // Takes ownership; hands the core the buffers and every setting and parameter. A
    // storage must be attached first.
    virtual void attachCore(OPluginCore* core);
    // Takes ownership; sets the storage up from the tables and selects program 0.
    virtual void attachStorage(OParameterStorageBase* storage, const ParameterDescriptor* paramDescs,
        const ProgramDescriptor* programDescs, int32_t programCount, int32_t parameterCount);
    virtual void createVuBuffer(int32_t count);
    virtual void deleteVuBuffer();
    virtual void createMidiBuffer();
    virtual void deleteMidiBuffer();
    // A request from the editor; false here.
    virtual bool editorRequest(int32_t kind, void* data);
    // Writes the property kind into out; false for unknown kinds and a null out.
    virtual bool getProperty(int32_t kind, void* out);
    // Through the host link (0 without one).
    virtual int32_t notify(int32_t kind, void* data);
    virtual int32_t query(int32_t kind, void* data);
    // [audio-thread] Runs the core between the buffers' block operations; 0 at once
    // while the framework is not acquired.
    virtual int32_t process(OProcessRecord& record);
    virtual void processReplacing(float** inputs, float** outputs, int32_t frames);
    virtual void setChannelCount(int32_t inputs, int32_t outputs);
    // Lets the core lower the counts; answers its result, 0 when nothing differed.
    virtual int32_t setChannelCounts(int32_t* inputs, int32_t* outputs);
    virtual void midiEvent(int32_t status, int32_t data1, int32_t data2, int32_t sampleOffset);
    virtual void forwardToCore(int32_t a, int32_t b, int32_t c);
    virtual void setRestoring(bool flag);
    virtual bool isRestoring();
    // Every host value passes here; a complete in-order pass over all parameters ends
    // with one onAllParametersSet.
    virtual void setParameterFromHost(int32_t index, float value);
    virtual float getNormalizedByIndex(int32_t index);
    // Core program first, then the program's values under the restoring flag.
    virtual void selectProgram(int32_t index);
    virtual void setSampleRate(double rate);
    // The core's answer (OPluginCore::supportsSampleRate); true without a core.
    bool supportsSampleRate(double rate) const;
    virtual void setBlockSize(int32_t size);
    virtual void setBypass(bool state);
    virtual void setMeterOffset(int32_t offset);
    virtual int32_t setActive(bool state);
    virtual void coreSignal7();
    virtual void coreSignal8();
    virtual void processBegin();
    virtual int32_t getLatencySamples();
    virtual int32_t getTailSamples();
    virtual void parameterChanged(int32_t index);
    virtual void getTimeInfo(TimeInfo* record);
    virtual void getHostName(char* buffer);
    // Bytes the effect adds to a state chunk; 0 here.
    virtual int32_t getChunkSize();
    virtual void writeExtraState(OStream* stream);
    virtual void readExtraState(OStream* stream);
    virtual int32_t reserved41();
    virtual int32_t reserved42();
    virtual int32_t getSideChainChannels(int32_t mainChannels, int32_t* count);
    virtual int32_t processEnd(OProcessRecord& record);
    virtual bool hasXmlRepresentation();
    virtual int32_t writeXmlRepresentation(OStream* stream);
    virtual void onInitialize();
    virtual void onTerminate();
    // Replace pattern: the same pointer does nothing; otherwise the held object is
    // deleted, the new one stored and the change notified.
    virtual void setCore(OPluginCore* core);
    virtual void setParameterStorage(OParameterStorageBase* storage);
    virtual void setVuBuffer(OVuBuffer* buffer);
    virtual void setMidiBuffer(OMidiEvent* buffer);
    virtual OVuBuffer* newVuBuffer(int32_t count);
    virtual OMidiEvent* newMidiEvent();
    virtual void setNormalizedByIndex(int32_t index, float value);
    virtual float getNormalized(int32_t index);
    virtual void onProgramSelected(int32_t index);
    virtual void onAllParametersSet();
    // Storage first, then the core with the plain value.
    virtual void setNormalized(int32_t index, float value);
    virtual void setPlain(int32_t index, float plain);
    virtual void setBool(int32_t index, bool state);
    virtual void setStep(int32_t index, int32_t step);
    // Whether readExtraState would read what stream holds from its position to its end whole
    // and find it undamaged. Only reads stream: nothing of the effect changes and nothing is
    // notified. Here, the effect keeps no data of its own: true only when nothing is left.
    virtual bool checkExtraState(OStream* stream);

    // Set while the values passed in are ones the device reports: the device has already
    // moved what they move on it, so an effect's links leave such parameters alone.
    // [main-thread]
    void setDeviceReport(bool flag) { deviceReport_ = flag; }
    bool isDeviceReport() const { return deviceReport_; }

    OPluginCore* getCore() const { return core_; }
    OParameterStorageBase* getStorage() const { return storage_; }
    OVuBuffer* getVuBuffer() const { return vuBuffer_; }
    OMidiEvent* getMidiBuffer() const { return midiBuffer_; }

protected:
    int32_t meterOffsetValue() const { return meterOffset_; }

private:
    OEffectWrapper* link_;
    OPluginCore* core_ = nullptr;
    OParameterStorageBase* storage_ = nullptr;
    OVuBuffer* vuBuffer_ = nullptr;
    OMidiEvent* midiBuffer_ = nullptr;
    std::vector<float> programValues_;
    std::vector<float> currentValues_;
    bool sweep_ = false;
    int32_t lastIndex_ = 0;
    int32_t inputChannels_ = 1;
    int32_t outputChannels_ = 1;
    double sampleRate_ = 44100.0;
    int32_t blockSize_ = 1024;
    std::atomic<bool> bypass_ { false }; // set from the main and the audio thread
    int32_t meterOffset_ = 0;
    bool restoring_ = false;
    bool deviceReport_ = false;
};
