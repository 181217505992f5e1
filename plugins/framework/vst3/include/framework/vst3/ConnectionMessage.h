#pragma once
// The connection messages between a plug-in's component and its controller: a message id
// and one binary attribute "Ptr4" of 8 bytes, holding a raw pointer or, for "Active", the
// state in its first byte. Both halves live in one process. [main-thread]

#include "sdk/vst/ComponentBase.h"

namespace Kolvarden::Vst {

// The binary attribute that connection messages carry.
inline constexpr char kPointerAttribute[] = "Ptr4";

// A message made by the host with one binary attribute, sent to from's peer: the peer's
// result, 1 when the host makes no message or there is no peer.
tresult sendBinaryMessage(
    ComponentBase& from, const char8* messageId, const char8* attributeId, const void* data, uint32 size);

// The 8 bytes of a pointer as "Ptr4" carries them.
struct PointerBytes {
    explicit PointerBytes(const void* pointer);
    uint8 bytes[sizeof(void*)];
};

// The pointer a message carries: its "Ptr4" attribute of exactly 8 bytes; false otherwise.
bool readMessagePointer(IMessage* message, void*& pointer);
// The first byte of "Ptr4" (any non-zero size); false when there is none.
bool readMessageFlag(IMessage* message, bool& flag);
// True when the message's id is id.
bool messageIs(IMessage* message, const char8* id);

} // namespace Kolvarden::Vst
