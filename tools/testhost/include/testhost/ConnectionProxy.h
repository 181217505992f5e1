#pragma once
// A host-side connection point that stands between a plug-in's two halves and forwards
// their messages, as some hosts connect them instead of directly. [main-thread]

#include "sdk/base/IPtr.h"
#include "sdk/vst/IConnectionPoint.h"
#include "testhost/HostObject.h"

namespace qb::testhost {

class ConnectionProxy : public HostObject<Kolvarden::Vst::IConnectionPoint> {
public:
    // Forwards to destination (one reference held until disconnect).
    explicit ConnectionProxy(Kolvarden::Vst::IConnectionPoint* destination)
        : destination_(destination)
    {
    }

    // The half on the other side is the proxy's source; only that one is accepted.
    Kolvarden::tresult connect(Kolvarden::Vst::IConnectionPoint* source) override;
    // Drops the destination when the source lets go; kResultFalse for anyone else.
    Kolvarden::tresult disconnect(Kolvarden::Vst::IConnectionPoint* source) override;
    // kResultFalse once disconnected.
    Kolvarden::tresult notify(Kolvarden::Vst::IMessage* message) override;

    int forwarded() const { return forwarded_; }

private:
    Kolvarden::IPtr<Kolvarden::Vst::IConnectionPoint> destination_;
    Kolvarden::Vst::IConnectionPoint* source_ = nullptr; // identity only
    int forwarded_ = 0;
};

} // namespace qb::testhost
