/*
 * Receives deviceSetupStarting() through a host interface and lets the harness read the tally with
 * calls().
 */
#pragma once
// The host's device-setup call: counted and logged. [main-thread]

#include <atomic>
#include <memory>

#include "extension/IDeviceSetupCall.h"
#include "testhost/CallLog.h"
#include "testhost/HostObject.h"

namespace qb::testhost {

class DeviceSetupCall : public HostObject<Kolvarden::IDeviceSetupCall> {
public:
    explicit DeviceSetupCall(std::shared_ptr<CallLog> log)
        : log_(std::move(log))
    {
    }
    Kolvarden::tresult deviceSetupStarting() override;
    int calls() const { return calls_; }

private:
    // Shared ownership: the log lives at least as long as this object.
    std::shared_ptr<CallLog> log_;
    // Atomic, so calls() may read it from another thread.
    std::atomic<int> calls_ { 0 };
};

} // namespace qb::testhost
