#pragma once
// Told by the host's port registry about a port that appeared, changed or went. It has no
// FUnknown part: the registering object hands out this part of itself. [main-thread]

#include "extension/IPort.h"

namespace Kolvarden {

class IPortRegistryNotification {
public:
    virtual void onPortsChanged(IPort* port) = 0;

protected:
    ~IPortRegistryNotification() = default;
};

} // namespace Kolvarden
