#pragma once
// A small effect built on the framework the way a module builds its own: factory, core,
// storage with three parameters and two programs, meters and MIDI by configuration, and
// a call log that every object writes into in call order.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/OEffectWrapper.h"
#include "framework/OOldEffect.h"
#include "framework/OOldPluginCore.h"
#include "framework/OParameterStorageBase.h"
#include "framework/OWqzFactory.h"

struct ToyConfig {
    int32_t layout = 1; // 0 mono, 1 stereo, 2 either
    int32_t meterCount = 2; // 0 or 2
    bool midi = false;
    int32_t sideChainChannels = 0; // what the core asks for
    int32_t query = 0; // answer of the core's side-chain query (non-zero: refused)
    bool linked = false; // the device-linked storage (ToyLinkedStorage) in place of the plain one
    bool dependents = false; // setting parameter 0 also sets parameters 1 and 2 (see ToyEffect)
    bool xml = false; // the effect has an XML representation
    double highestRate = 0.0; // the core holds no rate above it (0: every rate)
    OGuiEditor* editor = nullptr; // what the factory's createEditor answers (not owned)
    // When set, createEditor answers a new editor of it for the view's link (the view owns it).
    OGuiEditor* (*makeEditor)(OEditorWrapper* link) = nullptr;
};

// The module-wide configuration the toy factory builds from, and the shared call log.
ToyConfig& toyConfig();
std::vector<std::string>& toyLog();
// Log entries that start with prefix, in order.
std::vector<std::string> toyLogOf(const std::string& prefix);

enum ToyParam { kToyGain, kToyMode, kToyBypass, kToyParamCount };

class ToyLink : public OEffectWrapper {
public:
    int32_t notify(int32_t kind, void* data) override;
    int32_t query(int32_t kind, void* data) override;
    void parameterChanged(int32_t index) override;
    void getTimeInfo(TimeInfo* record) override;
    void getHostName(char* buffer) override;
    bool queryFlag() override { return false; }
};

class ToyStorage : public OParameterStorageBase {
public:
    ~ToyStorage() override;
};

class ToyEffect : public OOldEffect {
public:
    explicit ToyEffect(OEffectWrapper* link);
    ~ToyEffect() override;
    void onInitialize() override;
    void onTerminate() override;
    void onProgramSelected(int32_t index) override;
    void onAllParametersSet() override;
    // With dependents: parameter 0 at 0.5 or above also turns parameters 1 and 2 fully on,
    // below 0.5 fully off (a value the effect derives from another, as linked controls do).
    void setNormalizedByIndex(int32_t index, float value) override;
    bool hasXmlRepresentation() override;
    // One line per parameter: its name and normalized value.
    int32_t writeXmlRepresentation(OStream* stream) override;
};

class ToyCore : public OOldPluginCore {
public:
    explicit ToyCore(OEffect* owner);
    ~ToyCore() override;
    int32_t process(OProcessRecord& record) override;
    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    void processBypassReplacing(float** inputs, float** outputs, int32_t frames) override;
    void processSilentInput(float** inputs, float** outputs, int32_t frames) override;
    void setChannelCount(int32_t inputs, int32_t outputs) override;
    void midiEvent(int32_t status, int32_t data1, int32_t data2, int32_t sampleOffset) override;
    void setParameter(int32_t index, float plain) override;
    void changeProgram(int32_t index) override;
    void setSampleRate(double rate) override;
    void setBlockSize(int32_t size) override;
    void resume() override;
    void suspend() override;
    int32_t getSideChainChannels(int32_t mainChannels, int32_t* count) override;
    bool supportsSampleRate(double rate) const override;

    float gain() const { return gain_.load(); }
    // The mode of the last block that reached the core (-1: none yet).
    int32_t lastMode() const { return lastMode_; }

private:
    std::atomic<float> gain_ { 1.0f }; // set on the main thread, read on the audio thread
    int32_t lastMode_ = -1;
};

// The module's factory; the editor is left to the GUI framework, so the stub creator
// records the request and answers the configured stand-in.
class ToyPluginFactory : public OWqzFactory {
public:
    ToyPluginFactory();
    ~ToyPluginFactory() override;
    OEffect* createEffect(OEffectWrapper* link) override;
    OPluginCore* createPluginCore(OEffect* effect) override;
    OParameterStorageBase* createParameterStorage(OEffect* effect, int32_t channels) override;
    OGuiEditor* createEditor(OEditorWrapper* link) override;
};

// One effect instance made and torn down in the component adapter's order.
class ToyInstance {
public:
    ToyInstance();
    ~ToyInstance();
    ToyInstance(const ToyInstance&) = delete;
    ToyInstance& operator=(const ToyInstance&) = delete;

    OEffect& effect() { return *effect_; }
    ToyCore& core();
    OParameterStorageBase& storage() { return *effect_->getStorage(); }

private:
    OWqzFactory* factory_;
    ToyLink link_;
    OEffect* effect_;
};
