/*
 * Builds a small working effect whose objects record framework calls in one shared log, so that a
 * test can compare their order. The configuration is read at two times: layout, meter count, MIDI
 * and the kind of storage are taken while an instance is built, whereas dependents, xml, the
 * side-chain answers and the rate limit are looked up at each call. ToyInstance gets effect,
 * storage and core from the factory, attaches the core once buffers and channels are set, and
 * initializes last. Gain travels from setParameter to the audio code through an atomic.
 */
#include "framework/testsupport/ToyEffect.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "framework/FrameworkGlobals.h"
#include "framework/OMidiEvent.h"
#include "framework/OStream.h"
#include "framework/OVuBuffer.h"
#include "framework/ParamChangeList.h"
#include "framework/testsupport/ToyLinkedStorage.h"

namespace {

// The closing null marks the end, since the descriptor below passes the pointer without a count.
const char* const kModes[] = { "A", "B", "C", nullptr };
const char* const kOnOff[] = { "Off", "On", nullptr };

const ParameterDescriptor kToyParams[kToyParamCount] = {
    { kParameterContinuous, -24.0f, 24.0f, 1.0f / 48.0f, "Gain", "dB", standardFormatterSet(1), nullptr, 0,
        0 },
    { kParameterList, 0.0f, 0.0f, 0.0f, "Mode", "", standardFormatterSet(7), kModes, 0, 0 },
    { kParameterOnOff, 0.0f, 0.0f, 0.0f, "Bypass", "", standardFormatterSet(7), kOnOff, kParameterIsBypass,
        0 },
};
// Plain values in ToyParam order: Hot means a gain of 12, list entry 2 ("C") and bypass on.
const float kInit[kToyParamCount] = { 0.0f, 0.0f, 0.0f };
const float kHot[kToyParamCount] = { 12.0f, 2.0f, 1.0f };
const ProgramDescriptor kToyPrograms[] = { { "Init", kInit }, { "Hot", kHot } };

// Declared apart from its definition because GCC does not accept a trailing attribute on a
// definition. The attribute makes the compiler check arguments against the format.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The audio thread and the main thread both write here in the threaded tests; readers look
// only after the threads are joined.
std::mutex gLogMutex;

// A line longer than 159 characters is cut, not overrun. Formatting is done in a local buffer
// before the lock, so the mutex is held just for the append.
void log(const char* format, ...)
{
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard guard(gLogMutex);
    toyLog().emplace_back(line);
}

} // namespace

ToyConfig& toyConfig()
{
    static ToyConfig config;
    return config;
}

std::vector<std::string>& toyLog()
{
    static std::vector<std::string> entries;
    return entries;
}

// Returns copies, so the result survives a later clear of the log. An empty prefix matches every
// entry. The log is walked without the mutex.
std::vector<std::string> toyLogOf(const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& e : toyLog())
        if (e.rfind(prefix, 0) == 0)
            out.push_back(e);
    return out;
}

// ---- link -----------------------------------------------------------------------------

int32_t ToyLink::notify(int32_t kind, void* data)
{
    // Kind 12 is the one case where the data is read, as an int32_t, so its caller must pass a
    // pointer to one or null. Other kinds log just whether there was data.
    if (kind == 12 && data != nullptr)
        log("link.notify 12 %d", *static_cast<int32_t*>(data));
    else
        log("link.notify %d %s", kind, data ? "data" : "null");
    return 0;
}

// The data pointer is ignored, so the caller's record stays as it was despite the 0 result.
int32_t ToyLink::query(int32_t kind, void*)
{
    log("link.query %d", kind);
    return 0;
}

void ToyLink::parameterChanged(int32_t index)
{
    log("link.parameterChanged %d", index);
}

// Fills two fields and leaves the others as the caller set them. The call leaves no log line.
void ToyLink::getTimeInfo(TimeInfo* record)
{
    record->tempo = 120.0;
    record->sampleRate = 48000.0;
}

// Copies 9 bytes with the terminator; the buffer must hold at least that.
void ToyLink::getHostName(char* buffer)
{
    std::strcpy(buffer, "Toy Host");
}

// ---- storage, effect, core ------------------------------------------------------------

ToyStorage::~ToyStorage()
{
    log("storage.deleted");
}

ToyEffect::ToyEffect(OEffectWrapper* link)
    : OOldEffect(link)
{
}

ToyEffect::~ToyEffect()
{
    log("effect.deleted");
}

void ToyEffect::onInitialize()
{
    log("effect.onInitialize");
}

void ToyEffect::onTerminate()
{
    log("effect.onTerminate");
}

// The restoring flag is sampled during the call, which lets a test tell a program chosen by the
// user from one set while state is restored.
void ToyEffect::onProgramSelected(int32_t index)
{
    log("effect.onProgramSelected %d restoring=%d", index, int(isRestoring()));
}

void ToyEffect::onAllParametersSet()
{
    log("effect.onAllParametersSet restoring=%d", int(isRestoring()));
}

// The given value is stored first, then the two derived ones. With dependents, 0.5 at index 0
// gives 1.0 at 1 and 2, and 0.49 gives 0.0. Setting 1 or 2 directly changes nothing else.
void ToyEffect::setNormalizedByIndex(int32_t index, float value)
{
    OOldEffect::setNormalizedByIndex(index, value);
    if (index == 0 && toyConfig().dependents) {
        const float derived = value >= 0.5f ? 1.0f : 0.0f;
        OOldEffect::setNormalizedByIndex(1, derived);
        OOldEffect::setNormalizedByIndex(2, derived);
    }
}

bool ToyEffect::hasXmlRepresentation()
{
    return toyConfig().xml;
}

// Returns 999 and writes nothing without a stream or an attached storage, otherwise 0 after the
// last parameter.
int32_t ToyEffect::writeXmlRepresentation(OStream* stream)
{
    OParameterStorageBase* storage = getStorage();
    if (stream == nullptr || storage == nullptr)
        return 999;
    for (int32_t i = 0; i < storage->getParameterCount(); ++i) {
        // One byte is held back from getName, so the zeroed buffer still ends in a null when the
        // name fills it.
        char name[256] = {};
        storage->getName(i, name, 255);
        // The number in the C locale whatever the process locale is.
        char number[32] = {};
        // to_chars adds no terminator; the zeroed array and the byte kept free supply it. A value
        // of 0.5 becomes "0.5000".
        std::to_chars(number, number + sizeof number - 1, double(storage->getNormalized(i)),
            std::chars_format::fixed, 4);
        // Large enough for the worst case: a 255-character name, a 31-character number and an
        // 11-character id make 331 characters with the fixed text.
        char line[400];
        std::snprintf(
            line, sizeof line, "\t\t\t<param id=\"%d\" name=\"%s\" value=\"%s\"/>", i, name, number);
        stream->writeLine(line, 0);
    }
    return 0;
}

ToyCore::ToyCore(OEffect* owner)
    : OOldPluginCore(owner)
{
}

ToyCore::~ToyCore()
{
    log("core.deleted");
}

// Changes are logged before the base class runs, so in the log a block's points stand ahead of the
// lines its processing causes. A record without a change list counts as having no points.
int32_t ToyCore::process(OProcessRecord& record)
{
    lastMode_ = record.mode;
    int32_t count = 0;
    if (record.parameterChanges != nullptr)
        record.parameterChanges->getCount(&count);
    for (int32_t i = 0; i < count; ++i) {
        int32_t offset = 0, index = 0;
        float value = 0;
        record.parameterChanges->getEntry(i, &offset, &index, &value);
        log("core.point %d at %d = %g", index, offset, value);
    }
    return OOldPluginCore::process(record);
}

void ToyCore::processReplacing(float** inputs, float** outputs, int32_t frames)
{
    log("core.processReplacing %d", frames);
    int32_t channels = 2;
    // Loaded once, so the whole block has one gain even if setParameter stores a new one
    // meanwhile.
    const float gain = gain_.load();
    if (OMidiEvent* midi = getMidiBuffer())
        log("core.midi held=%d last=%d", midi->getHeldCountAtEnd(), midi->getLastNoteAtEnd());
    // Each sample is read before the same index is written, so input and output may be the same
    // buffer.
    for (int32_t c = 0; c < channels; ++c)
        if (inputs && outputs && inputs[c] && outputs[c])
            for (int32_t i = 0; i < frames; ++i)
                outputs[c][i] = inputs[c][i] * gain;
    // For a block of 64 the offsets are 10, 63 and 72: inside the block, on its last frame, and at
    // frame 8 of the following one.
    if (OVuBuffer* vu = getVuBuffer()) {
        vu->pushValue(0, 0.5f, 10);
        vu->pushValue(1, 0.25f, frames - 1);
        vu->pushValue(1, 0.75f, frames + 8); // due only in the next block
    }
}

void ToyCore::processBypassReplacing(float** inputs, float** outputs, int32_t frames)
{
    log("core.processBypassReplacing %d", frames);
    OOldPluginCore::processBypassReplacing(inputs, outputs, frames);
}

void ToyCore::processSilentInput(float** inputs, float** outputs, int32_t frames)
{
    log("core.processSilentInput %d", frames);
    OOldPluginCore::processSilentInput(inputs, outputs, frames);
}

void ToyCore::setChannelCount(int32_t inputs, int32_t outputs)
{
    log("core.setChannelCount %d %d", inputs, outputs);
}

void ToyCore::midiEvent(int32_t status, int32_t data1, int32_t data2, int32_t sampleOffset)
{
    log("core.midiEvent %02X %d %d at %d", status, data1, data2, sampleOffset);
}

// Every change is logged, but just the gain is kept. The mapping is linear between the ends: -12
// gives 0.5, 0 gives 1.0 and 12 gives 1.5. At the ends it is fixed, 0 at -24 or below and 16 at 24
// or above.
void ToyCore::setParameter(int32_t index, float plain)
{
    log("core.setParameter %d %g", index, plain);
    if (index == kToyGain)
        gain_ = plain >= 24.0f ? 16.0f : plain <= -24.0f ? 0.0f : 1.0f + plain / 24.0f;
}

void ToyCore::changeProgram(int32_t index)
{
    log("core.changeProgram %d", index);
}

void ToyCore::setSampleRate(double rate)
{
    log("core.setSampleRate %g", rate);
}

// The limit itself is accepted: with 96000 set, 96000 passes and 96001 does not.
bool ToyCore::supportsSampleRate(double rate) const
{
    return toyConfig().highestRate <= 0.0 || rate <= toyConfig().highestRate;
}

void ToyCore::setBlockSize(int32_t size)
{
    log("core.setBlockSize %d", size);
}

void ToyCore::resume()
{
    log("core.resume");
}

void ToyCore::suspend()
{
    log("core.suspend");
}

// The count is written even when the configured answer is a refusal, so a caller must look at the
// result before using it.
int32_t ToyCore::getSideChainChannels(int32_t, int32_t* count)
{
    if (count != nullptr)
        *count = toyConfig().sideChainChannels;
    return toyConfig().query;
}

// ---- factory and instance -------------------------------------------------------------

ToyPluginFactory::ToyPluginFactory()
{
    log("factory.created");
}

ToyPluginFactory::~ToyPluginFactory()
{
    log("factory.deleted");
}

OEffect* ToyPluginFactory::createEffect(OEffectWrapper* link)
{
    log("factory.createEffect");
    return new ToyEffect(link);
}

OPluginCore* ToyPluginFactory::createPluginCore(OEffect* effect)
{
    log("factory.createPluginCore");
    return new ToyCore(effect);
}

// With an effect the storage is attached and gets its descriptors that way; without one it is set
// up directly, so the returned storage has its parameters either way. The linked kind passes nine
// parameters and one program, the plain kind three and two.
OParameterStorageBase* ToyPluginFactory::createParameterStorage(OEffect* effect, int32_t)
{
    log("factory.createParameterStorage");
    if (toyConfig().linked) {
        auto* linked = new ToyLinkedStorage(toyConfig().meterCount);
        if (effect != nullptr)
            effect->attachStorage(linked, ToyLinkedStorage::parameters(), ToyLinkedStorage::programs(),
                ToyLinkedStorage::programCount(), kLinkedParamCount);
        else
            linked->setup(ToyLinkedStorage::parameters(), ToyLinkedStorage::programs(),
                ToyLinkedStorage::programCount(), kLinkedParamCount);
        return linked;
    }
    auto* storage = new ToyStorage;
    if (effect != nullptr)
        effect->attachStorage(storage, kToyParams, kToyPrograms, 2, kToyParamCount);
    else
        storage->setup(kToyParams, kToyPrograms, 2, kToyParamCount);
    return storage;
}

// makeEditor wins over the fixed editor. The result is null when neither is configured.
OGuiEditor* ToyPluginFactory::createEditor(OEditorWrapper* link)
{
    log("factory.createEditor");
    if (toyConfig().makeEditor != nullptr)
        return toyConfig().makeEditor(link);
    return toyConfig().editor;
}

OWqzFactory* newPluginFactory()
{
    return new ToyPluginFactory;
}

// The order matters: the storage attaches itself to the effect, which is why its return value is
// dropped here, and the core is attached only after meters, MIDI and channel counts are in place.
ToyInstance::ToyInstance()
    : factory_(OWqzFactory::instance())
{
    FrameworkGlobals::acquireOk();
    effect_ = factory_->createEffect(&link_);
    factory_->createParameterStorage(effect_, 1);
    OPluginCore* core = factory_->createPluginCore(effect_);
    effect_->createVuBuffer(toyConfig().meterCount);
    if (toyConfig().midi)
        effect_->createMidiBuffer();
    // Layout 0 gives one channel; 1 and 2 both give two. The counts go by pointer, so each needs
    // its own variable.
    int32_t in = toyConfig().layout == 0 ? 1 : 2;
    int32_t out = in;
    effect_->setChannelCounts(&in, &out);
    effect_->attachCore(core);
    effect_->initialize();
}

// The effect lets go of its parts before it is deleted. The link is a member, destroyed after this
// body, so it is still there while the effect logs its end.
ToyInstance::~ToyInstance()
{
    effect_->releaseAll();
    delete effect_;
    factory_->release();
}

// The cast relies on the factory's createPluginCore making a ToyCore.
ToyCore& ToyInstance::core()
{
    return *static_cast<ToyCore*>(effect_->getCore());
}
