// Host notifications: the hardware-setup action, changes of the port registry and the channel
// tree, port changes and windows that close.

#include "extension/core/QB_ZRPX.h"

#include <cstring>

#include "HostLinks.h"
#include "extension/IHostChannels.h"
#include "extension/base/GlobalConstants.h"
#include "extension/core/ExtensionIds.h"
#include "extension/core/PValueContainer.h"
#include "extension/core/ValueIds.h"

namespace qb::extension {

using namespace Kolvarden;

namespace {

// Turns host callbacks into flags and small value updates; outside code acts on the raised flags.
// A hardware port change comes in two steps: onPortsChanged marks that one of the device's inputs
// was touched, and the next registry message in update trades that mark for a rebuild of the
// panes. Objects are compared through identity, since the host may pass the same object through
// another interface. onWindowClosed empties the window's slot last, after the buttons and reopen
// marks are settled.
bool equalText(const char8* a, const char* b)
{
    return a && std::strcmp(a, b) == 0;
}

} // namespace

tresult QB_ZRPX::onAction(const char8* category, const char8* name, TBool queryOnly)
{
    if (!equalText(category, "Devices") || !equalText(name, kHardwareDeviceName))
        return kResultFalse;
    if (queryOnly)
        return kResultOk;
    requestHWSetupWindow();
    return kResultOk;
}

void QB_ZRPX::update(FUnknown* changed, int32 message)
{
    if (query<FUnknown>(changed, kHostSelectionIid))
        return;
    if (auto tree = query<IHostDeviceNode>(changed)) {
        if (channelTree_ && identity(tree) == identity(channelTree_) && message == IDependent::kChanged) {
            const int count = countInputChannels();
            // A tree change that leaves the number of input channels alone, such as a rename, does
            // not rebuild the panes; going from 8 to 10 does.
            if (count != lastInputChannelCount_)
                raise(attachPanes_);
            lastInputChannelCount_ = count;
        }
        return;
    }
    if (auto registry = query<IPortRegistry>(changed)) {
        if (!portRegistry_ || identity(registry) != identity(portRegistry_))
            return;
        if (message == IPortRegistry::kAudioDriverChanged)
            raise(deviceCheck_);
        else if (take(portsChanged_))
            raise(attachPanes_);
    }
}

void QB_ZRPX::onPortsChanged(IPort* port)
{
    if (!port || !equalText(port->getType(), "audio") || !equalText(port->getOwner(), "system")
        || !port->isInput() || !port->isHardware())
        return;
    for (int i = 0; i < kDeviceChannelCount; ++i)
        if (sameText(port->getName(), inputPortName(i))) {
            raise(portsChanged_);
            return;
        }
}

void QB_ZRPX::onWindowClosed(FUnknown* window)
{
    FUnknown* closed = identity(window);
    int slot = -1;
    for (int s = 0; s < kWindowCount && slot < 0; ++s)
        if (windows_[size_t(s)] && identity(windows_[size_t(s)]) == closed)
            slot = s;
    if (slot < 0)
        return;
    if (slot == kHWSetupWindow) {
        hwContainer_ = nullptr;
    } else if (slot == kReverbWindow) {
        setReverbEditorValues(0);
        // The mark is raised by onHWSetupValueChanged when the reverb type changes under an open
        // editor; toggling again opens the editor for the new type.
        if (take(reverbWindowReopen_))
            raise(windowToggle_[kReverbWindow]);
    } else {
        const int row = slot - kChannelWindowFirst;
        // Set without notification: the slot is still filled here, so toggleWindowTo would take a
        // notified 0 for a mismatch and raise the toggle.
        setContainerValue(rowContainers_[size_t(row)], kValueEditInsert, 0, false);
        if (take(channelWindowReopen_[size_t(row)]))
            raise(windowToggle_[size_t(slot)]);
    }
    // The local pointer keeps the window alive until its notification is unregistered, while the
    // slot already reads as closed.
    IPtr<FUnknown> gone = std::move(windows_[size_t(slot)]);
    if (auto host = query<IHostWindow>(gone.get()))
        host->unregisterCloseNotification(this);
}

} // namespace qb::extension
