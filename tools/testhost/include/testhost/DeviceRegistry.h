#pragma once
// The host's device registry: devices of the host itself (added by the harness) and devices
// that modules add by class id, which the host creates through its object manager and
// initialises with the host context. [main-thread]

#include <memory>
#include <string>
#include <vector>

#include "extension/IDeviceRegistry.h"
#include "sdk/base/IPtr.h"
#include "testhost/CallLog.h"
#include "testhost/HostObject.h"
#include "testhost/ObjectManager.h"

namespace qb::testhost {

class DeviceRegistry : public HostObject<Kolvarden::IDeviceRegistry> {
public:
    DeviceRegistry(std::shared_ptr<CallLog> log, ObjectManager* objects)
        : log_(std::move(log))
        , objects_(objects)
    {
    }

    Kolvarden::FUnknown* findDevice(const Kolvarden::char8* name) override;
    Kolvarden::tresult addDevice(const Kolvarden::TUID classId, const Kolvarden::char8* name) override;
    Kolvarden::tresult removeDevice(Kolvarden::FUnknown* device) override;

    // The context devices are initialised with (not held; the harness clears it first).
    void setHostContext(Kolvarden::FUnknown* context) { context_ = context; }
    // A device of the host itself; false when the name is taken.
    bool addHostDevice(const std::string& name, Kolvarden::FUnknown* device);
    // The device of that name, no reference added; null when none.
    Kolvarden::FUnknown* device(const std::string& name) const;
    std::vector<std::string> deviceNames() const;
    // Terminates the module devices and drops every device.
    void removeAll();
    ~DeviceRegistry() override { removeAll(); }

private:
    struct Device {
        std::string name;
        Kolvarden::FUnknown* object; // one reference held
        bool fromModule; // made by the object manager, given back through it
    };
    void drop(Device& d);

    std::shared_ptr<CallLog> log_;
    Kolvarden::IPtr<ObjectManager> objects_;
    Kolvarden::FUnknown* context_ = nullptr;
    std::vector<Device> devices_;
};

} // namespace qb::testhost
