/*
 * Carries binary messages between the two halves of a plug-in. A sender can wrap an address in
 * PointerBytes and hand it to sendBinaryMessage; a receiver checks the id with messageIs, then
 * unpacks the attribute with readMessagePointer or readMessageFlag. The address itself travels,
 * not the object, so it means something only inside one process.
 */
#include "framework/vst3/ConnectionMessage.h"

#include <cstring>

#include "sdk/vst/IMessage.h"

namespace Kolvarden::Vst {

namespace {

bool readAttribute(IMessage* message, const void*& data, uint32& size)
{
    IAttributeList* attributes = message != nullptr ? message->getAttributes() : nullptr;
    // Size is left to the callers, since a pointer and a flag need different lengths.
    return attributes != nullptr && attributes->getBinary(kPointerAttribute, data, size) == kResultOk
        && data != nullptr;
}

} // namespace

tresult sendBinaryMessage(
    ComponentBase& from, const char8* messageId, const char8* attributeId, const void* data, uint32 size)
{
    IMessage* message = from.createHostMessage();
    if (message == nullptr)
        return kResultFalse;
    message->setMessageID(messageId);
    if (IAttributeList* attributes = message->getAttributes())
        attributes->setBinary(attributeId, data, size);
    const tresult r = from.postToPeer(message);
    // Gives back the reference from createHostMessage, whatever the peer answered.
    message->release();
    return r;
}

PointerBytes::PointerBytes(const void* pointer)
{
    std::memcpy(bytes, &pointer, sizeof bytes);
}

bool readMessagePointer(IMessage* message, void*& pointer)
{
    const void* data = nullptr;
    uint32 size = 0;
    if (!readAttribute(message, data, size) || size != sizeof(void*))
        return false;
    // Copied bytewise because the attribute's data need not be aligned for a pointer.
    std::memcpy(&pointer, data, sizeof pointer);
    return true;
}

bool readMessageFlag(IMessage* message, bool& flag)
{
    const void* data = nullptr;
    uint32 size = 0;
    if (!readAttribute(message, data, size) || size == 0)
        return false;
    // Only the first byte counts; 2 reads as true.
    flag = *static_cast<const uint8*>(data) != 0;
    return true;
}

bool messageIs(IMessage* message, const char8* id)
{
    FIDString own = message != nullptr ? message->getMessageID() : nullptr;
    return own != nullptr && id != nullptr && std::strcmp(own, id) == 0;
}

} // namespace Kolvarden::Vst
