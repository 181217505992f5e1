#pragma once
// The module's dependency manager. Tables are guarded by one recursive lock; dependents and
// changeDelivered are called without it, so they may re-enter freely. [any-thread]

#include "sdk/base/FLock.h"
#include "sdk/base/FObject.h"
#include "sdk/base/IUpdateHandler.h"

namespace Kolvarden {

class UpdateHandler : public FObject, public IUpdateHandler, public IUpdateManager {
public:
    // Becomes the module-wide handler when there is none yet.
    UpdateHandler();
    // Clears the module-wide handler when it is this one.
    ~UpdateHandler() override;

    tresult addDependent(FUnknown* object, IDependent* dependent) override;
    tresult removeDependent(FUnknown* object, IDependent* dependent) override;
    tresult triggerUpdates(FUnknown* object, int32 message) override;
    tresult deferUpdates(FUnknown* object, int32 message) override;
    tresult cancelPendingUpdates(FUnknown* object) override;
    tresult flushDeferredUpdates(FUnknown* object = nullptr) override;

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return FObject::addRef(); }
    uint32 release() override { return FObject::release(); }
    QB_FOBJECT_NAME("UpdateHandler", FObject)

    // At most this many dependents of one object are called for one change.
    static constexpr int32 kMaxDependents = 10240;
    static constexpr int32 kBucketCount = 256;

private:
    struct Table;
    tresult deliver(FUnknown* identity, int32 message);
    static void tellDelivered(FUnknown* identity, int32 message);

    FLock lock_ { "FLock" };
    Table* table_;
};

} // namespace Kolvarden
