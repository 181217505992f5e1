#pragma once
// How a plug-in finds the host extension's service: through the host context's service
// locator (IZRPXHostAccess) to the host's object manager, which creates the extension's
// service getter by its class id text under the key "UID". A local object of the caller;
// release() (or the destructor) gives everything back. [main-thread]

#include "extension/IOrvaneServiceGetter.h"
#include "extension/IZRPXObjectManager.h"

namespace Kolvarden {

class ZRPXServiceLookup {
public:
    ZRPXServiceLookup() = default;
    ~ZRPXServiceLookup() { release(); }
    ZRPXServiceLookup(const ZRPXServiceLookup&) = delete;
    ZRPXServiceLookup& operator=(const ZRPXServiceLookup&) = delete;

    // Makes the object of (key, value) through the host's object manager and keeps it when
    // it is a service getter whose initialize(hostContext) answers 0. False when a getter is
    // already held, or when there is no locator, manager, object or getter.
    bool find(FUnknown* hostContext, const char8* key, const char8* value);
    // The getter's terminate, then the getter goes back to the manager; the manager is
    // released.
    void release();

    // No reference added; null when none was found.
    IOrvaneServiceGetter* getter() const { return getter_; }
    // The getter's service, or null (no reference added).
    IOrvaneService* service() const;

private:
    IZRPXObjectManager* manager_ = nullptr;
    IOrvaneServiceGetter* getter_ = nullptr;
};

} // namespace Kolvarden
