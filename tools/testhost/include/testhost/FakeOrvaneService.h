#pragma once
// The host extension's service to the plug-ins, as a plug-in sees it, for tests without the
// extension: a service getter that the object manager creates and a service whose
// createMemAPI hands out fake memory servers (or whatever the test supplies). [main-thread]

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "extension/IOrvaneService.h"
#include "extension/IOrvaneServiceGetter.h"
#include "sdk/vst/IPluginBase.h"
#include "testhost/HostObject.h"
#include "testhost/ObjectManager.h"

namespace qb::testhost {

class FakeOrvaneService : public HostObject<Kolvarden::IOrvaneService> {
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

// The extension's service-getter class: IPluginBase first, then IOrvaneServiceGetter.
class FakeServiceGetter : public HostObject<Kolvarden::IPluginBase, Kolvarden::IOrvaneServiceGetter> {
public:
    // service: what getService answers (no reference held; null: no service).
    explicit FakeServiceGetter(Kolvarden::IOrvaneService* service)
        : service_(service)
    {
    }
    Kolvarden::tresult initialize(Kolvarden::FUnknown*) override { return Kolvarden::kResultOk; }
    Kolvarden::tresult terminate() override { return Kolvarden::kResultOk; }
    Kolvarden::IOrvaneService* getService() override { return service_; }

private:
    Kolvarden::IOrvaneService* service_;
};

// Registers the getter class with manager under "UID" and the getter's class id text; each
// creation makes a getter that answers service (which must outlive the registration).
void registerServiceGetter(ObjectManager& manager, Kolvarden::IOrvaneService* service);

} // namespace qb::testhost
