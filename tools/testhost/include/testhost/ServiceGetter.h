#pragma once
// The host extension's service getter as a plug-in meets it: a class of the object manager
// (IPluginBase first, then IOrvaneServiceGetter) whose objects answer one service. Whoever
// plays the extension's part registers it. [main-thread]

#include "extension/IOrvaneService.h"
#include "extension/IOrvaneServiceGetter.h"
#include "sdk/vst/IPluginBase.h"
#include "testhost/HostObject.h"
#include "testhost/ObjectManager.h"

namespace qb::testhost {

class ServiceGetter : public HostObject<Kolvarden::IPluginBase, Kolvarden::IOrvaneServiceGetter> {
public:
    // service: what getService answers (no reference held; null: no service).
    explicit ServiceGetter(Kolvarden::IOrvaneService* service)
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
