/*
 * Hosts one plug-in effect for its parameters, editor and presets rather than for sound.
 * instantiate creates the component, then its controller, joins the two and copies the component's
 * state to the controller. From then on the handler collects the controller's edits, and each idle
 * tick passes them to the processor and returns the processor's output values to the controller.
 * The handler's lock guards its owner pointer and both change lists. Presets and snapshots share
 * one file format, one going to the host's media and the other to a memory stream. The destructor
 * stops the ticks before it takes the parts down.
 */
#include "extension/core/CustomPaneVstPlugin.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "HostLinks.h"
#include "extension/HostServiceIds.h"
#include "extension/IIdleService.h"
#include "extension/IPresetMedia.h"
#include "extension/IZRPXApplicationInfo.h"
#include "extension/IZRPXObjectManager.h"
#include "extension/base/GlobalConstants.h"
#include "sdk/vst/IPluginBase.h"
#include "sdk/vst/PresetFile.h"
#include "sdk/vst/PresetLoader.h"

namespace qb::extension {

using namespace Kolvarden;
using namespace Kolvarden::Vst;

namespace {

// The largest block announced to the processor; the ticks themselves pass no samples.
constexpr int32 kMaxBlock = 64;
constexpr double kStartRate = 48000.0;
// Room for the output values of one tick (an effect's meters), kept between ticks.
constexpr size_t kReservedOutputs = 16;

} // namespace

// ---- the handler ----------------------------------------------------------------------------

CustomPaneVstPluginHandler::CustomPaneVstPluginHandler(CustomPaneVstPlugin* owner, IZRPXHostAccess* locator)
    : owner_(owner)
    , input_(IPtr<ParameterChanges>::adopt(new ParameterChanges))
    , output_(IPtr<ParameterChanges>::adopt(new ParameterChanges))
{
    context_.sampleRate = kStartRate;
    data_.processMode = kOffline;
    data_.symbolicSampleSize = kSample32;
    // With zero samples a process call only carries parameter changes in and out, so no audio
    // buffers are set up.
    data_.numSamples = 0;
    data_.inputParameterChanges = input_.get();
    data_.outputParameterChanges = output_.get();
    data_.processContext = &context_;
    forward_.reserve(kReservedOutputs);
    idle_ = locate<IIdleService>(locator);
    // The idle service calls onIdle from here on, until detach removes the handler.
    if (idle_)
        idle_->addIdleHandler(this);
}

CustomPaneVstPluginHandler::~CustomPaneVstPluginHandler()
{
    detach();
}

void CustomPaneVstPluginHandler::detach()
{
    // Moving the pointer out first means that the destructor, running after an explicit detach,
    // does not unregister a second time. The service is called without the lock held.
    if (IPtr<IIdleService> idle = std::move(idle_))
        idle->removeIdleHandler(this);
    // Waits for a tick that is inside its locked part. Later ticks and edits find no owner and
    // leave the effect alone.
    FLockGuard guard(lock_);
    owner_ = nullptr;
}

tresult CustomPaneVstPluginHandler::performEdit(ParamID id, ParamValue value)
{
    FLockGuard guard(lock_);
    // An edit is queued only while the owner has a processor or a controller; the answer is
    // kResultOk either way.
    if (owner_ && (owner_->processor() || owner_->controller())) {
        int32 index = 0;
        // Offset 0 is the only position that fits a block without samples. The edit waits in the
        // list until the next tick.
        if (IParamValueQueue* queue = input_->addParameterData(id, index))
            queue->addPoint(0, value, index);
    }
    return kResultOk;
}

void CustomPaneVstPluginHandler::onIdle()
{
    IEditController* controller = nullptr;
    {
        FLockGuard guard(lock_);
        // Clearing keeps the reserved capacity, so a tick with up to 16 output values does not
        // allocate here.
        forward_.clear();
        if (owner_) {
            if (IAudioProcessor* processor = owner_->processor())
                processor->process(data_);
            controller = owner_->controller();
            for (int32 i = 0; i < output_->getParameterCount(); ++i) {
                IParamValueQueue* queue = output_->getParameterData(i);
                ParamValue last = 0.0;
                int32 offset = 0;
                // Each pass overwrites the value, so only the last point is forwarded: 0.2, 0.5,
                // 0.7 sends 0.7. A queue without points sends 0.0.
                for (int32 p = 0; p < queue->getPointCount(); ++p)
                    queue->getPoint(p, offset, last);
                forward_.push_back({ queue->getParameterId(), last });
            }
        }
        // Cleared under the same lock as the process call, so an edit is handed over once and one
        // made later waits for the next tick.
        input_->clear();
        output_->clear();
    }
    // Outside the lock: the controller may report edits back, which take it.
    if (controller)
        for (const OutputValue& out : forward_)
            controller->setParamNormalized(out.id, out.value);
}

// ---- the hosted effect ------------------------------------------------------------------------

CustomPaneVstPlugin::CustomPaneVstPlugin(const char* name, const char* vendor)
    : vendor_(vendor)
    , name_(name)
{
}

// Creates an object through the host's object manager and initializes it with the host context,
// which must be set beforehand. part.instance is filled only after both succeed. On failure the
// object goes back to the manager, and the manager pointer stays for a later try.
template <class I> bool CustomPaneVstPlugin::createPart(Part<I>& part, const char* classText)
{
    // A filled part is refused, since replacing its instance here would skip terminate.
    if (part.instance)
        return false;
    if (!part.manager)
        part.manager = locate<IZRPXObjectManager>(query<IZRPXHostAccess>(hostContext_.get()).get());
    if (!part.manager)
        return false;
    FUnknown* object = part.manager->createObject("UID", classText);
    if (!object)
        return false;
    void* obj = nullptr;
    if (object->queryInterface(I::iid, &obj) != kResultOk || !obj) {
        part.manager->releaseObject(object);
        return false;
    }
    // The query's reference keeps the instance from here on.
    object->release();
    I* instance = static_cast<I*>(obj);
    bool initialized = false;
    // An object without IPluginBase cannot be initialized and is rejected like one whose
    // initialize fails.
    if (auto base = query<IPluginBase>(instance))
        initialized = base->initialize(hostContext_.get()) == kResultOk;
    if (!initialized) {
        // initialize did not succeed, so the object is handed back without a terminate call.
        part.manager->releaseObject(instance);
        return false;
    }
    // Takes over the reference that queryInterface added; a plain assignment would add another
    // one.
    part.instance = IPtr<I>::adopt(instance);
    return true;
}

template <class I> void CustomPaneVstPlugin::releasePart(Part<I>& part)
{
    if (part.manager && part.instance) {
        // terminate is the counterpart of initialize and has to come while the instance is still
        // held.
        if (auto base = query<IPluginBase>(part.instance.get()))
            base->terminate();
        I* instance = part.instance.get();
        // The extra reference keeps the object alive while the smart pointer lets go, so that it
        // is the manager that gives up this reference.
        instance->addRef();
        part.instance.reset();
        part.manager->releaseObject(instance);
    }
    part.instance.reset();
    part.manager.reset();
}

// Returns true once the component exists. The controller, the connection and the first state
// transfer are optional, so callers must expect controller() to be null.
bool CustomPaneVstPlugin::instantiate(
    const char* classText, FUnknown* hostContext, const char* presetClassText)
{
    hostContext_ = hostContext;
    // The context is stored just before this because createPart finds the object manager through
    // it.
    if (!createPart(component_, classText))
        return false;
    classId_.fromString(classText);
    presetClassId_.fromString(presetClassText);
    component_.instance->setActive(true);
    processor_ = query<IAudioProcessor>(component_.instance.get());
    setSampleRate(kStartRate);

    TUID controllerId {};
    if (component_.instance->getControllerClassId(controllerId) == kResultOk) {
        // Room for 32 hexadecimal digits and the terminating zero, the text form in which
        // createPart takes a class id.
        char8 controllerText[33] = {};
        FUID(controllerId).toString(controllerText);
        if (createPart(controller_, controllerText)) {
            auto* handler
                = new CustomPaneVstPluginHandler(this, query<IZRPXHostAccess>(hostContext_.get()).get());
            controller_.instance->setComponentHandler(handler);
            // handler_ takes its own reference, after which the one from new is released. The
            // handler stays reachable for the destructor's detach even if the controller drops it.
            handler_ = handler;
            handler->release();
            componentConnection_ = query<IConnectionPoint>(component_.instance.get());
            controllerConnection_ = query<IConnectionPoint>(controller_.instance.get());
            // Messages run both ways, so each side is told of the other, and only if both support
            // connections.
            if (componentConnection_ && controllerConnection_) {
                componentConnection_->connect(controllerConnection_);
                controllerConnection_->connect(componentConnection_);
            }
        }
    }
    if (controller_.instance)
        if (auto stream = newMemoryStream(); stream && component_.instance->getState(stream) == kResultOk) {
            // getState leaves the position behind the data it wrote; without the rewind the
            // controller would read from the end.
            stream->seek(0, IBStream::kIBSeekSet, nullptr);
            controller_.instance->setComponentState(stream);
        }
    return true;
}

void CustomPaneVstPlugin::setSampleRate(double rate)
{
    if (!processor_)
        return;
    // The mode and sample size must match those the handler puts in its process data.
    ProcessSetup setup { kOffline, kSample32, kMaxBlock, rate };
    processor_->setupProcessing(setup);
    processor_->setProcessing(false);
}

CustomPaneVstPlugin::~CustomPaneVstPlugin()
{
    // The controller may keep its handler: no tick may reach this effect afterwards.
    if (handler_)
        handler_->detach();
    handler_.reset();
    // Each side forgets its peer while both objects still exist.
    if (componentConnection_ && controllerConnection_) {
        componentConnection_->disconnect(controllerConnection_);
        controllerConnection_->disconnect(componentConnection_);
    }
    componentConnection_.reset();
    controllerConnection_.reset();
    if (controller_.instance)
        controller_.instance->setComponentHandler(nullptr);
    if (processor_)
        processor_->setProcessing(false);
    if (component_.instance)
        component_.instance->setActive(false);
    // These pointers refer to the component as well. They go first so that no reference from here
    // remains when releasePart hands the object back.
    processor_.reset();
    currentPreset_.reset();
    snapshotStream_.reset();
    snapshotPreset_.reset();
    // Reverse order of creation. The host context is dropped last because both parts were
    // initialized with it.
    releasePart(controller_);
    releasePart(component_);
    hostContext_.reset();
}

IPtr<IBStream> CustomPaneVstPlugin::newMemoryStream() const
{
    auto object = locate<FUnknown>(query<IZRPXHostAccess>(hostContext_.get()).get(), kMemoryStreamKind);
    // The query adds its own reference, so the stream outlives the local pointer. The result is
    // null if the host offers no such object.
    return query<IBStream>(object.get());
}

// ---- presets and snapshots ----------------------------------------------------------------------

bool CustomPaneVstPlugin::loadPresetFromMedia(FUnknown* medium)
{
    auto media = locate<IPresetMediaStreams>(query<IZRPXHostAccess>(hostContext_.get()).get());
    if (!media || !medium)
        return false;
    IBStream* stream = media->openForReading(medium, IPresetMediaStreams::kRead);
    if (!stream)
        return false;
    // A component chunk the effect's reader does not take whole (cut short, or another
    // effect's) would be read as values it does not hold.
    const bool fits = presetFitsComponent(stream, component());
    const bool loaded = fits && PresetFile::loadPreset(stream, presetClassId_, component(), controller());
    // The current preset changes only after a complete load; a refused or failed one leaves the
    // earlier medium in place.
    if (loaded)
        currentPreset_ = medium;
    else if (!fits)
        std::fprintf(stderr, "qb318_extension: the preset is not one of %s's; nothing was changed\n", name_);
    // Reached on success and failure alike, so a stream that was opened is also closed.
    media->closeStream(stream);
    return loaded;
}

bool CustomPaneVstPlugin::savePresetToMedia(FUnknown* medium)
{
    auto media = locate<IPresetMediaStreams>(query<IZRPXHostAccess>(hostContext_.get()).get());
    if (!media || !medium)
        return false;
    IBStream* stream = media->openForWriting(medium, IPresetMediaStreams::kWrite);
    if (!stream)
        return false;
    const bool saved = PresetFile::savePreset(stream, presetClassId_, component(), controller());
    // A saved medium becomes the current preset, just as a loaded one does.
    if (saved)
        currentPreset_ = medium;
    media->closeStream(stream);
    return saved;
}

bool CustomPaneVstPlugin::takeSnapshot()
{
    // The old snapshot goes first, so after a failure restoreSnapshot returns false instead of
    // bringing back an outdated state.
    snapshotStream_.reset();
    auto stream = newMemoryStream();
    if (!stream || !PresetFile::savePreset(stream, presetClassId_, component(), controller()))
        return false;
    snapshotStream_ = stream;
    // Stored with the stream so that a restore brings back the values and the preset they belonged
    // to together.
    snapshotPreset_ = currentPreset_;
    return true;
}

bool CustomPaneVstPlugin::restoreSnapshot()
{
    if (!snapshotStream_)
        return false;
    // Rewound on each call, since writing or an earlier restore has moved the position. The
    // snapshot is kept and can be restored again.
    snapshotStream_->seek(0, IBStream::kIBSeekSet, nullptr);
    if (!PresetFile::loadPreset(snapshotStream_, presetClassId_, component(), controller()))
        return false;
    currentPreset_ = snapshotPreset_;
    return true;
}

// ---- the editor template ------------------------------------------------------------------------

namespace {

// The number after the version text's last blank; a comma counts as the decimal point.
double versionNumber(const char16* text)
{
    if (!text)
        return 0.0;
    const char16* blank = nullptr;
    for (const char16* p = text; *p; ++p)
        if (*p == u' ')
            blank = p;
    if (!blank)
        return 0.0;
    // Tries each position from the blank onwards until a number can be read, which skips letters:
    // "App v6" gives 6.0. In "App 5,5.1" the comma becomes a point and the second separator ends
    // the number, giving 5.5. Text without a blank gives 0.0 even if it is a number.
    for (const char16* start = blank; *start; ++start) {
        std::string number;
        for (const char16* p = start; *p; ++p) {
            const char16 c = *p;
            if (c >= u'0' && c <= u'9')
                number.push_back(char(c));
            else if ((c == u'.' || c == u',') && number.find('.') == std::string::npos)
                number.push_back('.');
            else
                break;
        }
        double value = 0.0;
        // A number may not begin with a separator; for ".5" the search moves on and reads 5.
        if (!number.empty() && number.front() != '.'
            && std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc())
            return value;
    }
    return 0.0;
}

} // namespace

const char* selectEditorTemplate(FUnknown* hostContext)
{
    auto info = query<IZRPXApplicationInfo>(hostContext);
    if (!info || !info->getName() || !info->getVersionText())
        return nullptr;
    const double version = versionNumber(info->getVersionText());
    // One named host gets the newer template from 5.0, others from 5.5, and the threshold itself
    // counts as new. A version that cannot be read is 0.0 and so selects the older template.
    const double threshold = sameText(info->getName(), kPorlixHostName) ? 5.0 : 5.5;
    return version < threshold ? "OrvaneVstEditor" : "OrvaneVstEditor55";
}

} // namespace qb::extension
