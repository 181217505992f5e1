#pragma once
// The host's mixer as a tree of host devices: the device "VST Mixer" has the child
// "Channels", whose children are the mixer's channels. A channel tells whether it is an
// input channel, which input ports feed it, and holds one pane controller that the host
// builds the channel's custom pane from. VST world. [main-thread]

#include "extension/IPlugController.h"
#include "extension/IPortList.h"

namespace Kolvarden {

// A node of the host's device tree.
class IHostDeviceNode : public FUnknown {
public:
    // {AA9BD1AE-0EF9-4229-B79F-96F0A9BB031D}
    static constexpr TUID iid = QB_TUID(0xAA9BD1AE, 0x0EF94229, 0xB79F96F0, 0xA9BB031D);
    // The direct child of that name, with one reference for the caller; null when none.
    virtual FUnknown* findChild(const char8* name) = 0;
    virtual int32 countChildren() = 0;
    // The child at index, with one reference for the caller; null outside the range.
    virtual FUnknown* getChild(int32 index) = 0;
};

class IHostChannel : public FUnknown {
public:
    // {59C14B1D-953B-4C04-9BD5-990D4A924F22}
    static constexpr TUID iid = QB_TUID(0x59C14B1D, 0x953B4C04, 0x9BD5990D, 0x4A924F22);
    virtual TBool isInputChannel() = 0;
    // Adds the ports that feed the channel to list: kResultOk, or kResultFalse when the
    // channel cannot say.
    virtual tresult getInputPorts(IPortList* list) = 0;
    // The channel's pane controller (no reference added), null when it has none.
    virtual IPlugController* getPaneController() = 0;
    // The host holds a reference to the new controller and drops the old one; null removes
    // it. The channel's pane is rebuilt from it.
    virtual tresult setPaneController(IPlugController* controller) = 0;
};

// {2E61B9C2-AB2F-47C9-9CFB-458BDB6E4E1F}: another kind of host object whose changes reach the
// dependents of the device tree; they have no use for it.
inline constexpr TUID kHostSelectionIid = QB_TUID(0x2E61B9C2, 0xAB2F47C9, 0x9CFB458B, 0xDB6E4E1F);

} // namespace Kolvarden
