/*
 * Holds the two links a plug-in part has, one to the host context and one to its peer connection
 * point, and carries text messages over the second. initialize and connect each take a reference;
 * terminate gives both back and also tells the peer, while the destructor only releases. A
 * received message runs through notify, which decodes its text for onTextMessage.
 */
#include "sdk/vst/ComponentBase.h"

#include <cstring>
#include <utility>

#include "sdk/base/String.h"
#include "sdk/vst/IHostApplication.h"
#include "sdk/vst/RunLoopRegistry.h"

namespace Kolvarden::Vst {

ComponentBase::~ComponentBase()
{
    dropHostContext();
    if (IConnectionPoint* peer = std::exchange(peerConnection_, nullptr))
        peer->release();
}

tresult ComponentBase::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (queryAs<IPluginBase>(this, iid, obj) || queryAs<IConnectionPoint>(this, iid, obj))
        return kResultOk;
    return FObject::queryInterface(iid, obj);
}

tresult ComponentBase::onTextMessage(const char8*)
{
    return kResultOk;
}

tresult ComponentBase::initialize(FUnknown* context)
{
    // A second call is refused until terminate has dropped the context.
    if (hostContext_)
        return kResultFalse;
    hostContext_ = context;
    if (hostContext_) {
        hostContext_->addRef();
        offeredRunLoop_ = RunLoopRegistry::offer(hostContext_, RunLoopRegistry::kInitializeContext);
    }
    return kResultOk;
}

void ComponentBase::dropHostContext()
{
    FUnknown* context = std::exchange(hostContext_, nullptr);
    if (!context)
        return;
    // Withdrawal comes before the release, so the registry is done with the pointer while the
    // object is still referenced.
    if (std::exchange(offeredRunLoop_, false))
        RunLoopRegistry::withdraw(context);
    context->release();
}

tresult ComponentBase::terminate()
{
    dropHostContext();
    // The member is cleared first: if the peer answers by calling disconnect on this object, that
    // call finds no match and cannot release the peer twice.
    if (IConnectionPoint* peer = std::exchange(peerConnection_, nullptr)) {
        peer->disconnect(this);
        peer->release();
    }
    return kResultOk;
}

tresult ComponentBase::connect(IConnectionPoint* other)
{
    if (!other)
        return kInvalidArgument;
    if (peerConnection_)
        return kResultFalse;
    peerConnection_ = other;
    other->addRef();
    return kResultOk;
}

tresult ComponentBase::disconnect(IConnectionPoint* other)
{
    if (!other || other != peerConnection_)
        return kResultFalse;
    std::exchange(peerConnection_, nullptr)->release();
    return kResultOk;
}

tresult ComponentBase::notify(IMessage* message)
{
    if (!message)
        return kInvalidArgument;
    FIDString id = message->getMessageID();
    if (!id || std::strcmp(id, "TextMessage") != 0)
        return kResultFalse;
    IAttributeList* attributes = message->getAttributes();
    char16 wide[256] = {};
    if (!attributes || attributes->getString("Text", wide, 256) != kResultOk)
        return kResultFalse;
    // Ends the text even if the host filled all 256 units, leaving at most 255.
    wide[255] = 0;
    String text(wide);
    char8 narrow[256] = {};
    // If the conversion fails, narrow stays empty and the hook gets an empty string.
    if (text.toMultiByte())
        text.copyNarrowTo(narrow, sizeof narrow);
    return onTextMessage(narrow);
}

// The caller owns the returned message and must release it; null means no host context, no
// IHostApplication or a failed creation.
IMessage* ComponentBase::createHostMessage()
{
    if (!hostContext_)
        return nullptr;
    IHostApplication* host = nullptr;
    if (hostContext_->queryInterface(IHostApplication::iid, reinterpret_cast<void**>(&host)) != kResultOk
        || !host)
        return nullptr;
    TUID cid;
    std::memcpy(cid, IMessage::iid, sizeof cid);
    TUID iid;
    std::memcpy(iid, IMessage::iid, sizeof iid);
    IMessage* message = nullptr;
    tresult r = host->createInstance(cid, iid, reinterpret_cast<void**>(&message));
    host->release();
    if (r == kResultOk)
        return message;
    if (message)
        message->release();
    return nullptr;
}

tresult ComponentBase::postToPeer(IMessage* message)
{
    if (!message || !peerConnection_)
        return kResultFalse;
    return peerConnection_->notify(message);
}

} // namespace Kolvarden::Vst
