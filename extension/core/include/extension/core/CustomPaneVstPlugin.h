#pragma once
// One of the suite's own effect plug-ins hosted by the extension, without audio: its
// component and controller made through the host's plug-in manager, connected to each other,
// the component active and not processing. The handler given to the controller queues the
// controller's edits, and each host idle tick runs one zero-length process call that hands
// them to the component and brings the component's output values (the device's meters) back
// to the controller. Presets and snapshots go through the host's preset media. [main-thread]

#include <atomic>
#include <vector>

#include "extension/IIdleHandler.h"
#include "extension/IZRPXHostAccess.h"
#include "extension/base/RefCounted.h"
#include "extension/core/ParameterChanges.h"
#include "sdk/base/FLock.h"
#include "sdk/base/FUID.h"
#include "sdk/base/IPtr.h"
#include "sdk/vst/IAudioProcessor.h"
#include "sdk/vst/IComponent.h"
#include "sdk/vst/IConnectionPoint.h"
#include "sdk/vst/IEditController.h"

namespace Kolvarden {
class IZRPXObjectManager;
class IIdleService;
}

namespace qb::extension {

class CustomPaneVstPlugin;

// The component handler of a hosted effect's controller, and the effect's idle tick.
class CustomPaneVstPluginHandler final
    : public RefCountedUnknown<Answers<Kolvarden::Vst::IComponentHandler>, Carries<Kolvarden::IIdleHandler>> {
public:
    // One reference for the caller; registers its idle part with the host's idle service.
    CustomPaneVstPluginHandler(CustomPaneVstPlugin* owner, Kolvarden::IZRPXHostAccess* locator);

    Kolvarden::tresult beginEdit(Kolvarden::Vst::ParamID) override { return Kolvarden::kResultOk; }
    // [any-thread] Queues the edit for the next tick, as one point at offset 0. kResultOk.
    Kolvarden::tresult performEdit(Kolvarden::Vst::ParamID id, Kolvarden::Vst::ParamValue value) override;
    Kolvarden::tresult endEdit(Kolvarden::Vst::ParamID) override { return Kolvarden::kResultOk; }
    Kolvarden::tresult restartComponent(Kolvarden::int32) override { return Kolvarden::kResultOk; }
    // One zero-length process call; each output queue's last value goes to the controller.
    void onIdle() override;

    // The effect goes: no tick reaches it any more, and the handler leaves the idle service.
    void detach();

private:
    ~CustomPaneVstPluginHandler();
    struct OutputValue {
        Kolvarden::Vst::ParamID id;
        Kolvarden::Vst::ParamValue value;
    };

    CustomPaneVstPlugin* owner_;
    Kolvarden::IPtr<Kolvarden::IIdleService> idle_;
    Kolvarden::IPtr<ParameterChanges> input_;
    Kolvarden::IPtr<ParameterChanges> output_;
    Kolvarden::Vst::ProcessData data_ {};
    Kolvarden::Vst::ProcessContext context_ {};
    Kolvarden::FLock lock_ { "parameterChangesLock" };
    std::vector<OutputValue> forward_;
};

class CustomPaneVstPlugin : public RefCounted {
public:
    // One reference for the caller (RefCounted); nothing made yet.
    CustomPaneVstPlugin(const char* name, const char* vendor);

    // Makes the component from its class id text (32 hex digits) through the host's plug-in
    // manager, then the controller, connects them and hands the component's state to the
    // controller. False, with nothing made, when the component cannot be had.
    bool instantiate(const char* classText, Kolvarden::FUnknown* hostContext, const char* presetClassText);
    // Passes the device's sample rate to the processor (set up for zero-length calls).
    void setSampleRate(double rate);

    // Presets through the host's preset media; the medium becomes the current preset.
    bool loadPresetFromMedia(Kolvarden::FUnknown* medium);
    bool savePresetToMedia(Kolvarden::FUnknown* medium);
    // A snapshot in a host memory stream, and back.
    bool takeSnapshot();
    bool restoreSnapshot();

    Kolvarden::Vst::IComponent* component() const { return component_.instance.get(); }
    Kolvarden::Vst::IEditController* controller() const { return controller_.instance.get(); }
    Kolvarden::Vst::IAudioProcessor* processor() const { return processor_.get(); }
    Kolvarden::FUnknown* currentPreset() const { return currentPreset_.get(); }
    void dropCurrentPreset() { currentPreset_.reset(); }
    const char* name() const { return name_; }
    const char* vendor() const { return vendor_; }
    const Kolvarden::FUID& presetClassId() const { return presetClassId_; }
    Kolvarden::FUnknown* hostContext() const { return hostContext_.get(); }

    // The host row the effect is attached to: kRowFree, a host row 0..5 or kRowReverb.
    std::atomic<Kolvarden::int32> hostRow { -1 };

protected:
    virtual ~CustomPaneVstPlugin();

private:
    template <class I> struct Part {
        Kolvarden::IPtr<Kolvarden::IZRPXObjectManager> manager;
        Kolvarden::IPtr<I> instance;
    };
    template <class I> bool createPart(Part<I>& part, const char* classText);
    template <class I> void releasePart(Part<I>& part);
    Kolvarden::IPtr<Kolvarden::IBStream> newMemoryStream() const;

    Kolvarden::IPtr<Kolvarden::FUnknown> hostContext_;
    Part<Kolvarden::Vst::IComponent> component_;
    Part<Kolvarden::Vst::IEditController> controller_;
    Kolvarden::IPtr<Kolvarden::Vst::IAudioProcessor> processor_;
    Kolvarden::IPtr<Kolvarden::Vst::IConnectionPoint> componentConnection_;
    Kolvarden::IPtr<Kolvarden::Vst::IConnectionPoint> controllerConnection_;
    Kolvarden::FUID classId_;
    Kolvarden::FUID presetClassId_;
    Kolvarden::IPtr<Kolvarden::FUnknown> currentPreset_;
    Kolvarden::IPtr<Kolvarden::IBStream> snapshotStream_;
    Kolvarden::IPtr<Kolvarden::FUnknown> snapshotPreset_;
    const char* vendor_;
    const char* name_;
    // The controller holds it too; this reference lets the effect cut it off on its way out.
    Kolvarden::IPtr<CustomPaneVstPluginHandler> handler_;
};

// The extension's record of a hosted effect: the effect and its host row.
using CustomPaneVstPlugin2 = CustomPaneVstPlugin;

// The editor template for a hosted effect's window: "OrvaneVstEditor55" for newer hosts,
// "OrvaneVstEditor" for older ones, null without the host's application info.
const char* selectEditorTemplate(Kolvarden::FUnknown* hostContext);

} // namespace qb::extension
