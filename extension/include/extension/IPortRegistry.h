#pragma once
// The host's port registry, from the service locator. It calls the registered notifications
// for each changed port, and as a subject of the dependency service (IUpdateHandler) it
// sends its dependents kAudioDriverChanged when the audio driver set-up changed and
// kPortsChanged after a round of port changes. Registration rules as IIdleService. VST
// world. [main-thread]

#include "extension/IPortRegistryNotification.h"

namespace Kolvarden {

class IPortRegistry : public FUnknown {
public:
    // {1F3053C4-D6B5-4559-A92D-F18A4B3F2F92}
    static constexpr TUID iid = QB_TUID(0x1F3053C4, 0xD6B54559, 0xA92DF18A, 0x4B3F2F92);
    enum Message : int32 { kPortsChanged = 1, kAudioDriverChanged = 100 };
    virtual tresult registerNotification(IPortRegistryNotification* notification) = 0;
    virtual tresult unregisterNotification(IPortRegistryNotification* notification) = 0;
};

} // namespace Kolvarden
