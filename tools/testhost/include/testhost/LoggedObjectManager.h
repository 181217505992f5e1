#pragma once
// The object manager as the host's service locator hands it out: each call is written to the
// call log and passed to the host's ObjectManager. [main-thread]

#include <memory>

#include "extension/IZRPXObjectManager.h"
#include "sdk/base/IPtr.h"
#include "testhost/CallLog.h"
#include "testhost/HostObject.h"
#include "testhost/ObjectManager.h"

namespace qb::testhost {

class LoggedObjectManager : public HostObject<Kolvarden::IZRPXObjectManager> {
public:
    LoggedObjectManager(std::shared_ptr<CallLog> log, ObjectManager* objects)
        : log_(std::move(log))
        , objects_(objects)
    {
    }

    Kolvarden::tresult reservedSlot3() override;
    Kolvarden::tresult reservedSlot4() override;
    Kolvarden::FUnknown* createObject(const Kolvarden::char8* key, const Kolvarden::char8* value) override;
    Kolvarden::tresult releaseObject(Kolvarden::FUnknown* object) override;

private:
    std::shared_ptr<CallLog> log_;
    Kolvarden::IPtr<ObjectManager> objects_;
};

} // namespace qb::testhost
