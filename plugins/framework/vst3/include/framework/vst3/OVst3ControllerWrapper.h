#pragma once
// The controller adapter: the edit controller of a framework effect. It owns no effect; the
// component adapter sends it its effect with "ConnectEffectPointer", and from then on the
// host parameters are bound to that effect's storage, so controller and component share one
// set of values. It turns value changes into host edits (and the effect's dependent changes
// into automatic edits), ends gestures the host left open after 2 s on its 20 ms timer,
// makes the editor view, answers MIDI controller assignments and writes the optional XML
// representation.
//
// Threads: everything runs on the host's main thread (the timer too); the shared storage is
// read by the component's audio thread meanwhile (see DESIGN.md beside this target).

#include <cstdint>
#include <vector>

#include "sdk/base/TArray.h"
#include "sdk/gui/CBaseObject.h"
#include "sdk/vst/EditControllerEx1.h"
#include "sdk/vst/IMidiMapping.h"
#include "sdk/vst/IXmlRepresentationController.h"

class OEffect;
class OParameterStorageBase;
class OVuBuffer;
class OWqzFactory;

namespace Kolvarden {
class CVSTGUITimer;
}

namespace Kolvarden::Vst {

class ControllerView;

class OVst3ControllerWrapper : public EditControllerEx1,
                               public IMidiMapping,
                               public IXmlRepresentationController {
public:
    // Time after the last begin of a group of gestures at which the timer ends the group.
    static constexpr uint32 kGestureTimeoutMs = 2000;
    static constexpr int32 kTimerPeriodMs = 20;

    // A meter buffer for the plug-in's meter count (all 0.0); channel count 1; active.
    OVst3ControllerWrapper();
    ~OVst3ControllerWrapper() override;

    // IMidiMapping, IXmlRepresentationController and IUnitInfo, then the edit controller's.
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return FObject::addRef(); }
    uint32 release() override { return FObject::release(); }

    // IPluginBase: starts the 20 ms timer. Parameters come with the effect.
    tresult initialize(FUnknown* context) override;
    // Ends open gestures, stops the timer, drops views (closing open ones), effect and
    // parameters.
    tresult terminate() override;
    // IConnectionPoint: "ConnectEffectPointer" and "DisconnectEffectPointer", "MONO",
    // "STEREO" and "NUMCHANNEL" (parameters re-bound), "Active" (answers 1). A pointer is
    // taken only when it names a live effect of this module in exactly 8 bytes; 1 otherwise.
    tresult notify(IMessage* message) override;
    // IEditController: the stream is not read (the component has restored the shared
    // storage); each parameter takes the storage's value. 0.
    tresult setComponentState(IBStream* state) override;
    // 0 at once for an unchanged value. A parameter value goes to the effect; parameters the
    // effect changes with it reach the host as automatic edits. A meter value lands in the
    // controller's meter buffer. 1 when re-entered from within a change.
    tresult setParamNormalized(ParamID id, ParamValue value) override;
    // "editor" only (exact): a view from the installed view maker with the framework
    // editor in it; null for any other name or without a maker.
    IPlugView* createView(FIDString name) override;
    void onEditorOpened(FUnknown* editor) override;
    void onEditorClosed(FUnknown* editor) override;

    // IMidiMapping: controller numbers 0 to 129 of an effect that takes MIDI, as parameter
    // 0x20000000 + number; 1 otherwise.
    tresult getMidiControllerAssignment(
        int32 busIndex, int16 channel, CtrlNumber number, ParamID& id) override;
    // IXmlRepresentationController: "Generic" (exact) of an effect that has one: the
    // representation with one page "Main Page" holding the effect's body; 1 otherwise.
    tresult getXmlRepresentationStream(RepresentationInfo& info, IBStream* stream) override;

    // The timer's message (kMsgTimer): kMessageNotified after onTimer; else kMessageUnknown.
    CMessageResult handleMessage(CBaseObject* sender, const char8* message);

    // A message made by the host with one binary attribute to the peer: the peer's result, 1
    // when the host makes no message.
    virtual tresult sendBinaryMessage(
        const char8* messageId, const char8* attributeId, const void* data, uint32 size);
    // The open editor views; each view adds itself when it opens and removes itself when it
    // closes (no reference held). Losing the effect closes them all (ControllerView::effectGone).
    virtual void addEditorView(ControllerView* view);
    virtual void removeEditorView(ControllerView* view);
    // One unit per unit record of the storage but the root.
    virtual void buildUnits(OParameterStorageBase* storage);
    // Every parameter bound to a storage index takes storage with its own index (by id, not
    // by list position), then the host re-reads titles and values. Null does nothing.
    virtual void rebindParameters(OParameterStorageBase* storage);
    // Units, one parameter per storage index, the meter placeholders and, for an effect that
    // takes MIDI, the 130 MIDI placeholders. Null only removes them.
    virtual void buildParameters(OParameterStorageBase* storage);
    // setParamNormalized, then the host's performEdit.
    virtual void editParameter(ParamID id, float value);
    // Another effect (or none) first closes the open views of the one before.
    virtual void setEffect(OEffect* effect);
    // Stores it and builds the parameters for it.
    virtual void setStorage(OParameterStorageBase* storage);
    // Gestures of the editor: begun with the host at once, ended by the editor or by the
    // timer kGestureTimeoutMs after the last begin. Beginning one drops the id from the
    // automatic edits without ending it.
    virtual void beginEditorEdit(ParamID id);
    virtual void endEditorEdit(ParamID id);
    virtual void endAllEditorEdits();
    // Gestures the controller opens for values that changed as a consequence; ended by the
    // timer kGestureTimeoutMs after the last begin. An id open as an editor gesture is not
    // begun again.
    virtual void beginAutomaticEdit(ParamID id);
    virtual void endAutomaticEdit(ParamID id);
    virtual void endAllAutomaticEdits();
    // Also handed to the current view.
    virtual void setActiveState(bool flag);
    virtual bool isActiveState() const;
    // Tells the host the storage's value of index (or of every index whose parameter holds
    // another value, for -1) as one complete edit each.
    virtual void publishParameter(int32 index);
    // The effect's answers; false without an effect.
    virtual bool editorRequest(int32 kind, void* data);
    // Kind 3 is the controller's own meter buffer.
    virtual bool getEffectProperty(int32 kind, void* out);

    OEffect* getEffect() const { return effect_; }
    OParameterStorageBase* getStorage() const { return storage_; }
    OVuBuffer* getMeterBuffer() const { return meterBuffer_; }
    int32 getChannelCount() const { return channelCount_; }
    const std::vector<ParamID>& editorEdits() const { return editorEdits_; }
    const std::vector<ParamID>& automaticEdits() const { return automaticEdits_; }
    int32 editorViewCount() const { return views_.count(); }
    ControllerView* editorViewAt(int32 index) { return views_.at(index); }

protected:
    // Each tick of the timer: ends the groups of gestures that timed out.
    virtual void onTimer();
    // The view maker's view with the framework editor in it and told the storage (kind 2);
    // null without a maker or a view.
    ControllerView* makeView(bool deviceLinked);
    // The value of meter index in the controller's meter buffer, current at once.
    void storeMeterValue(int32 index, float value);
    // Every open view lets go of the effect (ControllerView::effectGone).
    void closeEditorViews();

private:
    CBaseObjectPart<OVst3ControllerWrapper> timerTarget_ { *this };
    OWqzFactory* factory_;
    OVuBuffer* meterBuffer_;
    OEffect* effect_ = nullptr;
    OParameterStorageBase* storage_ = nullptr;
    TArray<ControllerView*> views_ { 0, 10 };
    CVSTGUITimer* timer_ = nullptr;
    int32 channelCount_ = 1;
    bool changing_ = false;
    std::vector<float> snapshot_;
    std::vector<float> after_;
    std::vector<ParamID> editorEdits_;
    std::vector<ParamID> automaticEdits_;
    uint32 editorEditTime_ = 0;
    uint32 automaticEditTime_ = 0;
    ControllerView* currentView_ = nullptr;
    bool active_ = true;
};

} // namespace Kolvarden::Vst
