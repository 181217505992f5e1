/*
 * Plays one end of a connection: notify() copies what arrives into a list, and send() builds a
 * message through the host and hands it to the connected peer. The mutex guards the list alone,
 * not the peer or the callback. connect() must come before send(), which fails without a peer.
 */
#include "testhost/testsupport/MessageRecorder.h"

#include <cstring>

namespace qb::test {

using namespace Kolvarden;
using namespace qb::testhost;
using namespace Kolvarden::Vst;

void* RecordedMessage::pointer() const
{
    void* p = nullptr;
    if (ptr.size() >= sizeof p)
        std::memcpy(&p, ptr.data(), sizeof p);
    return p;
}

tresult MessageRecorder::connect(IConnectionPoint* other)
{
    if (other == nullptr)
        return kInvalidArgument;
    peer_ = other;
    return kResultOk;
}

tresult MessageRecorder::disconnect(IConnectionPoint* other)
{
    // Only the half now connected can be disconnected; a stranger leaves the peer in place.
    if (other == nullptr || other != peer_.get())
        return kResultFalse;
    peer_ = nullptr;
    return kResultOk;
}

tresult MessageRecorder::notify(IMessage* message)
{
    if (message == nullptr)
        return kInvalidArgument;
    RecordedMessage m;
    if (FIDString id = message->getMessageID())
        m.id = id;
    if (IAttributeList* attributes = message->getAttributes()) {
        const void* data = nullptr;
        uint32 size = 0;
        if (attributes->getBinary("Ptr4", data, size) == kResultOk) {
            m.hasPtr = true;
            const auto* bytes = static_cast<const uint8*>(data);
            // The bytes are copied because the sender may release the message as soon as notify()
            // returns, as send() does.
            m.ptr.assign(bytes, bytes + size);
        }
    }
    // Called without the lock, so the callback may use messages() or clear(); the list does not
    // hold this message yet.
    if (onMessage)
        onMessage(m);
    std::lock_guard guard(mutex_);
    messages_.push_back(std::move(m));
    return kResultOk;
}

std::vector<RecordedMessage> MessageRecorder::messages() const
{
    std::lock_guard guard(mutex_);
    return messages_;
}

std::vector<std::string> MessageRecorder::ids() const
{
    std::vector<std::string> out;
    for (const RecordedMessage& m : messages())
        out.push_back(m.id);
    return out;
}

void MessageRecorder::clear()
{
    std::lock_guard guard(mutex_);
    messages_.clear();
}

tresult MessageRecorder::send(HostApplication& host, const char* id, const std::vector<std::uint8_t>& ptr)
{
    if (!peer_)
        return kResultFalse;
    IMessage* message = nullptr;
    TUID cid = QB_TUID_W(iidWords(Iid::IMessage));
    TUID iid = QB_TUID_W(iidWords(Iid::IMessage));
    if (host.createInstance(cid, iid, reinterpret_cast<void**>(&message)) != kResultOk || message == nullptr)
        return kResultFalse;
    message->setMessageID(id);
    // With no bytes the attribute is left out altogether, which a receiving recorder shows as
    // hasPtr false.
    if (!ptr.empty())
        message->getAttributes()->setBinary("Ptr4", ptr.data(), uint32(ptr.size()));
    const tresult r = peer_->notify(message);
    // Gives up the reference createInstance() handed over, whatever the peer answered.
    message->release();
    return r;
}

tresult MessageRecorder::sendPointer(HostApplication& host, const char* id, const void* pointer)
{
    // The bytes go in memory order, as RecordedMessage::pointer() reads them back. A null pointer
    // still sends its zero bytes, so hasPtr is true and pointer() null.
    std::vector<std::uint8_t> bytes(sizeof pointer);
    std::memcpy(bytes.data(), &pointer, sizeof pointer);
    return send(host, id, bytes);
}

} // namespace qb::test
