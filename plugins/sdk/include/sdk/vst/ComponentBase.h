#pragma once
// Host context and peer connection shared by a plug-in's component and edit controller.
// [main-thread]

#include "sdk/base/FObject.h"
#include "sdk/vst/IConnectionPoint.h"
#include "sdk/vst/IPluginBase.h"

namespace Kolvarden::Vst {

class ComponentBase : public FObject, public IPluginBase, public IConnectionPoint {
public:
    ComponentBase() = default;
    // Drops a host context and a peer still held (a host that skipped terminate).
    ~ComponentBase() override;

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return FObject::addRef(); }
    uint32 release() override { return FObject::release(); }
    QB_FOBJECT_NAME("ComponentBase", FObject)

    // Hook for "TextMessage" texts from the peer (UTF-8, at most 255 bytes).
    virtual tresult onTextMessage(const char8* text);

    // kResultFalse when a context is already held. A non-null context is kept with a reference,
    // and its run loop, if any, is offered to the module's timers.
    tresult initialize(FUnknown* context) override;
    // Drops the context and disconnects and drops the peer.
    tresult terminate() override;
    tresult connect(IConnectionPoint* other) override;
    tresult disconnect(IConnectionPoint* other) override;
    // Reads the "Text" attribute of a "TextMessage" and passes it to onTextMessage.
    tresult notify(IMessage* message) override;

    // A new host message with one reference for the caller, or null without a host that makes one.
    IMessage* createHostMessage();
    // The peer's notify; kResultFalse without a message or a peer.
    tresult postToPeer(IMessage* message);

    FUnknown* getHostContext() const { return hostContext_; }
    IConnectionPoint* getPeer() const { return peerConnection_; }

private:
    void dropHostContext();
    FUnknown* hostContext_ = nullptr;
    IConnectionPoint* peerConnection_ = nullptr;
    bool offeredRunLoop_ = false;
};

} // namespace Kolvarden::Vst
