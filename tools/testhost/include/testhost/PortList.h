#pragma once
// A list of ports handed out new by the locator. [main-thread]

#include <memory>
#include <vector>

#include "extension/IPortList.h"
#include "sdk/base/IPtr.h"
#include "testhost/CallLog.h"
#include "testhost/HostObject.h"

namespace qb::testhost {

class PortList : public HostObject<Kolvarden::IPortList> {
public:
    explicit PortList(std::shared_ptr<CallLog> log)
        : log_(std::move(log))
    {
    }

    Kolvarden::tresult addPort(Kolvarden::IPort* port) override;
    Kolvarden::int32 getPortCount() override;
    Kolvarden::IPort* getPort(Kolvarden::int32 index) override;

private:
    std::shared_ptr<CallLog> log_;
    std::vector<Kolvarden::IPtr<Kolvarden::IPort>> ports_;
};

} // namespace qb::testhost
