#pragma once
// The host's mixer as a device tree: the node "VST Mixer" with the child "Channels", whose
// children are the channels the harness adds. A channel reports its input ports and holds one
// pane controller; when it gets one, the host builds the channel's pane from it (the
// controller's view "HardwareCustomPane") as its mixer shows the channel. [main-thread]

#include <memory>
#include <string>
#include <vector>

#include "extension/IHostChannels.h"
#include "sdk/base/IPtr.h"
#include "testhost/CallLog.h"
#include "testhost/HostObject.h"
#include "testhost/HostPort.h"

namespace qb::testhost {

class HostDeviceNode : public HostObject<Kolvarden::IHostDeviceNode> {
public:
    HostDeviceNode(std::shared_ptr<CallLog> log, std::string name)
        : log_(std::move(log))
        , name_(std::move(name))
    {
    }

    Kolvarden::FUnknown* findChild(const Kolvarden::char8* name) override;
    Kolvarden::int32 countChildren() override;
    Kolvarden::FUnknown* getChild(Kolvarden::int32 index) override;

    const std::string& name() const { return name_; }
    // A child node or channel under its name (held); removing it drops it.
    void addChild(const std::string& name, Kolvarden::FUnknown* child);
    bool removeChild(Kolvarden::FUnknown* child);
    // The children that are channels.
    std::vector<class HostChannel*> channels() const;

private:
    struct Child {
        std::string name;
        Kolvarden::IPtr<Kolvarden::FUnknown> object;
    };
    std::shared_ptr<CallLog> log_;
    std::string name_;
    std::vector<Child> children_;
};

class HostChannel : public HostObject<Kolvarden::IHostChannel> {
public:
    HostChannel(std::shared_ptr<CallLog> log, std::string name, bool input, std::vector<PortInfo> ports);

    Kolvarden::TBool isInputChannel() override;
    Kolvarden::tresult getInputPorts(Kolvarden::IPortList* list) override;
    Kolvarden::IPlugController* getPaneController() override;
    // Holds the controller and builds the pane from it ("HardwareCustomPane", into this
    // channel); null removes it.
    Kolvarden::tresult setPaneController(Kolvarden::IPlugController* controller) override;

    const std::string& name() const { return name_; }
    // false: the channel cannot tell its ports (getInputPorts answers kResultFalse).
    void setPortsKnown(bool known) { portsKnown_ = known; }
    // What the pane's view request answered the last time (kResultOk when built).
    Kolvarden::tresult lastPaneResult() const { return paneResult_; }
    int panesBuilt() const { return panesBuilt_; }

private:
    std::string tag(const char* op) const;

    std::shared_ptr<CallLog> log_;
    std::string name_;
    bool input_;
    std::vector<Kolvarden::IPtr<HostPort>> ports_;
    Kolvarden::IPtr<Kolvarden::IPlugController> controller_;
    bool portsKnown_ = true;
    Kolvarden::tresult paneResult_ = Kolvarden::kResultFalse;
    int panesBuilt_ = 0;
};

} // namespace qb::testhost
