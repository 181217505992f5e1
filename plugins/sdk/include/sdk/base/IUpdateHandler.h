#pragma once
// Dependency manager interfaces: dependents hear about changes of the objects they watch.

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IUpdateHandler : public FUnknown {
public:
    QB_TABLE_IID(IUpdateHandler);
    virtual tresult addDependent(FUnknown* object, IDependent* dependent) = 0;
    virtual tresult removeDependent(FUnknown* object, IDependent* dependent) = 0;
    // Delivers at once on the caller's thread.
    virtual tresult triggerUpdates(FUnknown* object, int32 message) = 0;
    // Queues the change for flushDeferredUpdates.
    virtual tresult deferUpdates(FUnknown* object, int32 message) = 0;
};

class IUpdateManager : public FUnknown {
public:
    QB_TABLE_IID(IUpdateManager);
    virtual tresult cancelPendingUpdates(FUnknown* object) = 0;
    // Null flushes every object's queued changes.
    virtual tresult flushDeferredUpdates(FUnknown* object = nullptr) = 0;
};

} // namespace Kolvarden
