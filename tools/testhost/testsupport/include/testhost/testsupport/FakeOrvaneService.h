#pragma once
// The host extension's service to the plug-ins, as a plug-in sees it, for tests without the
// extension: a service whose createMemAPI hands out fake memory servers (or whatever the test
// supplies); registerServiceGetter makes it reachable through an object manager. [main-thread]

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "extension/IOrvaneService.h"
#include "testhost/HostObject.h"
#include "testhost/ServiceGetter.h"

namespace qb::test {

class FakeOrvaneService : public qb::testhost::HostObject<Kolvarden::IOrvaneService> {
public:
    // Makes a new device-memory object with one reference for the caller, or null.
    using ServerFactory = std::function<IQBMemAPI*()>;
    // Default: a new qb::test::FakeMemApi, opened.
    FakeOrvaneService();

    void setServerFactory(ServerFactory factory);

    Kolvarden::tresult registerPlugin(Kolvarden::IOrvanePlugin* plugin) override;
    Kolvarden::tresult unregisterPlugin(Kolvarden::IOrvanePlugin* plugin) override;
    Kolvarden::tresult connectPlugin(Kolvarden::IOrvanePlugin* plugin) override;
    Kolvarden::tresult createMemAPI(IQBMemAPI** out) override;
    Kolvarden::tresult releaseMemAPI(IQBMemAPI* memApi) override;

    // "register", "unregister", "connect", "create", "create -> none", "release",
    // "release null" in call order.
    std::vector<std::string> calls() const;
    // Objects handed out and not given back.
    int outstanding() const;
    // The objects handed out so far, in order (no references).
    std::vector<IQBMemAPI*> created() const;

private:
    mutable std::mutex mutex_;
    ServerFactory factory_;
    std::vector<std::string> calls_;
    std::vector<IQBMemAPI*> created_;
    int outstanding_ = 0;
};

} // namespace qb::test
