/*
 * Holds an effect's core, parameter storage, meter buffer and MIDI buffer, and passes calls
 * between them and the wrapper. Settings are stored as well as forwarded, so that a core attached
 * later can be brought up to date by attachCore. Parameter writes go to the storage first and then
 * to the core as plain values. Each audio block is bracketed by calls that open and close the two
 * buffers around the core's work. Replacing one of the four objects deletes the old one and
 * notifies the wrapper.
 */
#include "framework/OEffect.h"

#include "framework/FrameworkGlobals.h"
#include "framework/OEffectWrapper.h"
#include "framework/OMidiEvent.h"
#include "framework/OParameterStorageBase.h"
#include "framework/OPluginCore.h"
#include "framework/OStream.h"
#include "framework/OVuBuffer.h"

OEffect::OEffect(OEffectWrapper* link)
    : link_(link)
{
}

// Gives back one framework use. The four owned objects are deleted by releaseAll, not here, so
// that call has to come first.
OEffect::~OEffect()
{
    FrameworkGlobals::release();
}

OEffectWrapper* OEffect::getWrapper()
{
    return link_;
}

int32_t OEffect::initialize()
{
    onInitialize();
    return 0;
}

// The hook runs while all four objects still exist. The core goes before the buffers because it
// was given pointers to them; once core_ is null, the buffer setters have nobody left to inform.
void OEffect::releaseAll()
{
    onTerminate();
    setCore(nullptr);
    setParameterStorage(nullptr);
    setVuBuffer(nullptr);
    setMidiBuffer(nullptr);
}

// Takes ownership of core and replays the present state into it, since it has seen none of the
// earlier setter calls. Attaching the same core again does nothing.
void OEffect::attachCore(OPluginCore* core)
{
    if (core == core_)
        return;
    setCore(core);
    if (core == nullptr)
        return;
    core->setVuBuffer(vuBuffer_);
    core->setMidiBuffer(midiBuffer_);
    core->setChannelCount(inputChannels_, outputChannels_);
    core->onSampleRate(sampleRate_);
    core->onBlockSize(blockSize_);
    core->setBypass(bypass_.load());
    if (storage_ == nullptr)
        return;
    // The program comes before the single parameters so that the values now in the storage have
    // the last word. Without a storage this step falls to attachStorage, whose selectProgram(0)
    // feeds the core.
    core->setProgram(storage_->getCurrentProgram());
    for (int32_t i = 0; i < storage_->getParameterCount(); ++i)
        core->onParameter(i, storage_->getPlain(i));
}

void OEffect::attachStorage(OParameterStorageBase* storage, const ParameterDescriptor* paramDescs,
    const ProgramDescriptor* programDescs, int32_t programCount, int32_t parameterCount)
{
    if (storage == storage_)
        return;
    if (storage != nullptr) {
        // Set up before it is installed, so that whoever receives notification 2 finds a filled
        // storage.
        storage->setup(paramDescs, programDescs, programCount, parameterCount);
        storage->copyProgramValues(programValues_);
        storage->copyProgramValues(currentValues_);
    }
    setParameterStorage(storage);
    selectProgram(0);
}

void OEffect::createVuBuffer(int32_t count)
{
    setVuBuffer(newVuBuffer(count));
}

void OEffect::deleteVuBuffer()
{
    setVuBuffer(nullptr);
}

void OEffect::createMidiBuffer()
{
    setMidiBuffer(newMidiEvent());
}

void OEffect::deleteMidiBuffer()
{
    setMidiBuffer(nullptr);
}

bool OEffect::editorRequest(int32_t, void*)
{
    return false;
}

// The caller must pass the type that the case for kind casts to; nothing checks it. Kinds 1 to 6
// and 9 match the numbers used with notify for the same items. An unknown kind or a null out gives
// false and writes nothing.
bool OEffect::getProperty(int32_t kind, void* out)
{
    if (out == nullptr)
        return false;
    switch (kind) {
    case 0:
        *static_cast<OEffect**>(out) = this;
        return true;
    case 1:
        *static_cast<OPluginCore**>(out) = core_;
        return true;
    case 2:
        *static_cast<OParameterStorageBase**>(out) = storage_;
        return true;
    case 3:
        *static_cast<OVuBuffer**>(out) = vuBuffer_;
        return true;
    case 4:
        *static_cast<OMidiEvent**>(out) = midiBuffer_;
        return true;
    case 5:
        *static_cast<double*>(out) = sampleRate_;
        return true;
    case 6:
        *static_cast<int32_t*>(out) = blockSize_;
        return true;
    case 9:
        *static_cast<bool*>(out) = bypass_.load();
        return true;
    case 10:
        *static_cast<int32_t*>(out) = meterOffset_;
        return true;
    case 11:
        getTimeInfo(static_cast<TimeInfo*>(out));
        return true;
    case 13:
        *static_cast<int32_t*>(out) = inputChannels_;
        return true;
    case 14:
        getHostName(static_cast<char*>(out));
        return true;
    default:
        return false;
    }
}

int32_t OEffect::notify(int32_t kind, void* data)
{
    // Without a wrapper, notifications are dropped and the answer is 0.
    return link_ != nullptr ? link_->notify(kind, data) : 0;
}

int32_t OEffect::query(int32_t kind, void* data)
{
    return link_ != nullptr ? link_->query(kind, data) : 0;
}

int32_t OEffect::process(OProcessRecord& record)
{
    if (FrameworkGlobals::processingDisabled())
        return 0;
    // The base must be set before the core runs, because it is added when a value is pushed: a
    // meter value at sample 10 with meterOffset_ 64 is queued at 74.
    if (vuBuffer_ != nullptr)
        vuBuffer_->setOffsetBase(meterOffset_);
    if (midiBuffer_ != nullptr)
        midiBuffer_->beginBlock();
    int32_t result = 0;
    // The flag is read once per block, so a bypass change from another thread takes effect at the
    // next block, never in the middle of one.
    if (core_ != nullptr)
        result = bypass_ ? core_->processBypassed(record) : core_->process(record);
    if (vuBuffer_ != nullptr)
        vuBuffer_->endBlock(record.frames);
    if (midiBuffer_ != nullptr)
        midiBuffer_->endBlock();
    return result;
}

void OEffect::processReplacing(float** inputs, float** outputs, int32_t frames)
{
    if (vuBuffer_ != nullptr)
        vuBuffer_->setOffsetBase(meterOffset_);
    if (midiBuffer_ != nullptr)
        midiBuffer_->beginBlock();
    if (core_ != nullptr) {
        if (bypass_)
            core_->processBypassReplacing(inputs, outputs, frames);
        else
            core_->processReplacing(inputs, outputs, frames);
    }
    if (vuBuffer_ != nullptr)
        vuBuffer_->endBlock(frames);
    if (midiBuffer_ != nullptr)
        midiBuffer_->endBlock();
}

void OEffect::setChannelCount(int32_t inputs, int32_t outputs)
{
    if (inputs == inputChannels_ && outputs == outputChannels_)
        return;
    if (core_ != nullptr)
        core_->setChannelCount(inputs, outputs);
    inputChannels_ = inputs;
    outputChannels_ = outputs;
}

// The core receives the pointers and may change the counts, so the members are taken from what it
// leaves there, not from the request. A request equal to the present counts answers 0 without
// asking the core.
int32_t OEffect::setChannelCounts(int32_t* inputs, int32_t* outputs)
{
    if (inputs == nullptr || outputs == nullptr)
        return 0;
    if (*inputs == inputChannels_ && *outputs == outputChannels_)
        return 0;
    const int32_t result = core_ != nullptr ? core_->setChannelCounts(inputs, outputs) : 0;
    inputChannels_ = *inputs;
    outputChannels_ = *outputs;
    return result;
}

void OEffect::midiEvent(int32_t status, int32_t data1, int32_t data2, int32_t sampleOffset)
{
    // Buffered first, so the core's own handler already finds the message in the buffer it shares.
    if (midiBuffer_ != nullptr)
        midiBuffer_->addMessage(status, data1, data2, sampleOffset);
    if (core_ != nullptr)
        core_->midiEvent(status, data1, data2, sampleOffset);
}

void OEffect::forwardToCore(int32_t a, int32_t b, int32_t c)
{
    if (core_ != nullptr)
        core_->onForward(a, b, c);
}

void OEffect::setRestoring(bool flag)
{
    restoring_ = flag;
}

bool OEffect::isRestoring()
{
    return restoring_;
}

// Stores and applies one value, and watches for a host that writes the whole parameter set in
// order. With three parameters, the calls 0, 1, 2 end in onAllParametersSet; a skip such as 0, 2
// or a repeat such as 0, 1, 1 clears sweep_, and only another index 0 starts a new sweep.
void OEffect::setParameterFromHost(int32_t index, float value)
{
    if (index >= 0 && size_t(index) < currentValues_.size())
        currentValues_[size_t(index)] = value;
    setNormalizedByIndex(index, value);
    if (storage_ == nullptr)
        return;
    if (index == 0) {
        sweep_ = true;
        lastIndex_ = 0;
        return;
    }
    // Widened to 64 bits because lastIndex_ + 1 would overflow when lastIndex_ is INT32_MAX.
    if (int64_t(index) != int64_t(lastIndex_) + 1)
        sweep_ = false;
    lastIndex_ = index;
    if (sweep_ && index == storage_->getParameterCount() - 1) {
        onAllParametersSet();
        sweep_ = false;
    }
}

// Reads the storage, not the values kept in currentValues_; 0.0 without a storage.
float OEffect::getNormalizedByIndex(int32_t index)
{
    return getNormalized(index);
}

// Without a storage, only the core and the hook learn of the new program.
void OEffect::selectProgram(int32_t index)
{
    if (core_ != nullptr)
        core_->setProgram(index);
    if (storage_ != nullptr) {
        storage_->selectProgram(index);
        // Lets code reached from the loop tell a program load from a host edit through
        // isRestoring. The loop uses the host path in ascending order, so it also updates
        // currentValues_ and the core, and can complete a sweep while the flag is still up.
        setRestoring(true);
        storage_->copyProgramValues(programValues_);
        for (size_t i = 0; i < programValues_.size(); ++i)
            setParameterFromHost(int32_t(i), programValues_[i]);
        setRestoring(false);
    }
    onProgramSelected(index);
}

void OEffect::setSampleRate(double rate)
{
    if (core_ != nullptr)
        core_->onSampleRate(rate);
    sampleRate_ = rate;
    notify(5, &sampleRate_);
}

// With no core to object, every rate is accepted.
bool OEffect::supportsSampleRate(double rate) const
{
    return core_ == nullptr || core_->supportsSampleRate(rate);
}

void OEffect::setBlockSize(int32_t size)
{
    if (core_ != nullptr)
        core_->onBlockSize(size);
    blockSize_ = size;
    notify(6, &blockSize_);
}

void OEffect::setBypass(bool state)
{
    if (core_ != nullptr)
        core_->setBypass(state);
    bypass_ = state;
    // The notification carries a copy: the flag itself may change on another thread.
    bool notified = state;
    notify(9, &notified);
}

// Takes effect with the next block, when the processing call hands it to the meter buffer.
void OEffect::setMeterOffset(int32_t offset)
{
    meterOffset_ = offset;
}

int32_t OEffect::setActive(bool state)
{
    return core_ != nullptr ? core_->setActive(state) : 0;
}

void OEffect::coreSignal7()
{
    if (core_ != nullptr)
        core_->onSignal7();
    notify(7, nullptr);
}

void OEffect::coreSignal8()
{
    if (core_ != nullptr)
        core_->onSignal8();
    notify(8, nullptr);
}

void OEffect::processBegin() { }

int32_t OEffect::getLatencySamples()
{
    return core_ != nullptr ? core_->getLatencySamples() : 0;
}

int32_t OEffect::getTailSamples()
{
    return core_ != nullptr ? core_->getTailSamples() : 0;
}

// The wrapper hears of the change twice, by direct call and as notification 12. The latter points
// at this call's own copy of index, which is gone after the return.
void OEffect::parameterChanged(int32_t index)
{
    if (link_ != nullptr)
        link_->parameterChanged(index);
    notify(12, &index);
}

void OEffect::getTimeInfo(TimeInfo* record)
{
    if (link_ != nullptr && record != nullptr)
        link_->getTimeInfo(record);
}

void OEffect::getHostName(char* buffer)
{
    if (link_ != nullptr && buffer != nullptr)
        link_->getHostName(buffer);
}

int32_t OEffect::getChunkSize()
{
    return 0;
}

void OEffect::writeExtraState(OStream*) { }
void OEffect::readExtraState(OStream*) { }

bool OEffect::checkExtraState(OStream* stream)
{
    uint8_t left = 0;
    return stream != nullptr && stream->read(&left, 1) == 0;
}

int32_t OEffect::reserved41()
{
    return 999;
}

int32_t OEffect::reserved42()
{
    return 999;
}

int32_t OEffect::getSideChainChannels(int32_t mainChannels, int32_t* count)
{
    // Without a core the call fails with 999, but count is still set to 0 so the caller does not
    // read an unset number.
    if (core_ == nullptr) {
        if (count != nullptr)
            *count = 0;
        return 999;
    }
    return core_->getSideChainChannels(mainChannels, count);
}

int32_t OEffect::processEnd(OProcessRecord& record)
{
    return core_ != nullptr ? core_->updateSilenceFlags(record) : 0;
}

bool OEffect::hasXmlRepresentation()
{
    return false;
}

int32_t OEffect::writeXmlRepresentation(OStream*)
{
    return 999;
}

void OEffect::onInitialize() { }
void OEffect::onTerminate() { }

// Deletes the previous core, so the check for the same pointer is what keeps an installed core
// from being destroyed by its own reassignment. The notification goes out after the swap and
// carries the new pointer, or null.
void OEffect::setCore(OPluginCore* core)
{
    if (core == core_)
        return;
    delete core_;
    core_ = core;
    notify(1, core_);
}

void OEffect::setParameterStorage(OParameterStorageBase* storage)
{
    if (storage == storage_)
        return;
    delete storage_;
    storage_ = storage;
    notify(2, storage_);
}

// Must not overlap a running block: from the delete until the last line, the core still holds the
// old buffer's address. The MIDI counterpart follows the same order.
void OEffect::setVuBuffer(OVuBuffer* buffer)
{
    if (buffer == vuBuffer_)
        return;
    delete vuBuffer_;
    vuBuffer_ = buffer;
    notify(3, vuBuffer_);
    if (core_ != nullptr)
        core_->setVuBuffer(vuBuffer_);
}

void OEffect::setMidiBuffer(OMidiEvent* buffer)
{
    if (buffer == midiBuffer_)
        return;
    delete midiBuffer_;
    midiBuffer_ = buffer;
    notify(4, midiBuffer_);
    if (core_ != nullptr)
        core_->setMidiBuffer(midiBuffer_);
}

OVuBuffer* OEffect::newVuBuffer(int32_t count)
{
    return new OVuBuffer(count, 0.0f);
}

OMidiEvent* OEffect::newMidiEvent()
{
    return new OMidiEvent();
}

void OEffect::setNormalizedByIndex(int32_t index, float value)
{
    setNormalized(index, value);
}

float OEffect::getNormalized(int32_t index)
{
    return storage_ != nullptr ? storage_->getNormalized(index) : 0.0f;
}

void OEffect::onProgramSelected(int32_t) { }
void OEffect::onAllParametersSet() { }

// The core gets the plain value read back from the storage, so it sees the result of the storage's
// own mapping. currentValues_ is left alone; setParameterFromHost is what fills it.
void OEffect::setNormalized(int32_t index, float value)
{
    if (storage_ == nullptr)
        return;
    storage_->setNormalized(index, value);
    if (core_ != nullptr)
        core_->onParameter(index, storage_->getPlain(index));
}

// Here the core gets the caller's plain value as given, not one read back from the storage.
void OEffect::setPlain(int32_t index, float plain)
{
    if (storage_ == nullptr)
        return;
    storage_->setPlain(index, plain);
    if (core_ != nullptr)
        core_->onParameter(index, plain);
}

// The core knows only float values, so a switch arrives as 1.0 or 0.0.
void OEffect::setBool(int32_t index, bool state)
{
    if (storage_ == nullptr)
        return;
    storage_->setBool(index, state);
    if (core_ != nullptr)
        core_->onParameter(index, state ? 1.0f : 0.0f);
}

// Step 3 reaches the core as 3.0, the bare step number, with no offset for the parameter's
// minimum.
void OEffect::setStep(int32_t index, int32_t step)
{
    if (storage_ == nullptr)
        return;
    storage_->setStep(index, step);
    if (core_ != nullptr)
        core_->onParameter(index, float(step));
}
