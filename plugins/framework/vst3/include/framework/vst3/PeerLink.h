#pragma once
// The interface that one half of a plug-in takes from the other half's connection message
// (its pointer in "Ptr4"), held with a reference of the receiver's own until dropped: a
// message that is lost on the way leaks nothing, and only a live object of the expected
// kind is taken. [main-thread]

#include <utility>

#include "framework/vst3/ConnectionMessage.h"
#include "framework/vst3/LivePointers.h"

namespace Kolvarden::Vst {

template <class Interface> class PeerLink {
public:
    PeerLink() = default;
    ~PeerLink() { drop(); }
    PeerLink(const PeerLink&) = delete;
    PeerLink& operator=(const PeerLink&) = delete;

    // True when message is id with a live object of kind, which is held from now on;
    // false (nothing changes) otherwise.
    bool take(IMessage* message, const char8* id, qb::framework::vst3::LiveKind kind)
    {
        void* pointer = nullptr;
        if (!messageIs(message, id) || !readMessagePointer(message, pointer)
            || !qb::framework::vst3::isLive(kind, pointer))
            return false;
        auto* taken = static_cast<Interface*>(pointer);
        if (taken != link_) {
            taken->addRef();
            drop();
            link_ = taken;
        }
        return true;
    }
    void drop()
    {
        if (Interface* link = std::exchange(link_, nullptr))
            link->release();
    }
    Interface* get() const { return link_; }

private:
    Interface* link_ = nullptr;
};

} // namespace Kolvarden::Vst
