#pragma once
// A window the host built from a skin template, and the notification of its closing. VST
// world. [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

// Told when a window closes, by the user or by close(). No FUnknown part: the registering
// object hands out this part of itself.
class ICloseWindowNotification {
public:
    virtual void onWindowClosed(FUnknown* window) = 0;

protected:
    ~ICloseWindowNotification() = default;
};

class IHostWindow : public FUnknown {
public:
    // {B019B451-D8AF-4533-AC72-B664E73154C9}
    static constexpr TUID iid = QB_TUID(0xB019B451, 0xD8AF4533, 0xAC72B664, 0xE73154C9);
    virtual tresult show() = 0;
    virtual tresult bringToFront() = 0;
    // 8-bit text, copied.
    virtual tresult setTitle(const char8* title) = 0;
    // Closes the window: the registered notifications hear of it (a window closes once).
    virtual tresult close() = 0;
    // Not held; the same rules as the idle service's handlers.
    virtual tresult registerCloseNotification(ICloseWindowNotification* notification) = 0;
    virtual tresult unregisterCloseNotification(ICloseWindowNotification* notification) = 0;
};

} // namespace Kolvarden
