/*
 * Obtains a service from the host: the context leads to an object manager, which creates an object
 * by key and value, which is then asked for its service getter. Manager and getter are held until
 * release, which ends the getter before giving it back and leaves the lookup ready for another
 * find.
 */
#include "framework/vst3/ZRPXServiceLookup.h"

#include <utility>

#include "extension/IZRPXHostAccess.h"
#include "sdk/vst/IPluginBase.h"

namespace Kolvarden {

namespace {

// A non-null result carries a reference that the caller has to release.
template <class I> I* queryOf(FUnknown* object)
{
    I* out = nullptr;
    if (object == nullptr || object->queryInterface(I::iid, reinterpret_cast<void**>(&out)) != kResultOk)
        return nullptr;
    return out;
}

} // namespace

bool ZRPXServiceLookup::find(FUnknown* hostContext, const char8* key, const char8* value)
{
    // One getter at a time: while one is held, find fails and leaves it in place.
    if (getter_ != nullptr)
        return false;
    // The manager survives a failed find, so a later try with another key goes straight to
    // createObject.
    if (manager_ == nullptr) {
        IZRPXHostAccess* access = queryOf<IZRPXHostAccess>(hostContext);
        if (access == nullptr)
            return false;
        IZRPXObjectManager* manager = nullptr;
        if (access->getInterface(IZRPXObjectManager::iid, reinterpret_cast<void**>(&manager)) == kResultOk)
            manager_ = manager;
        else if (manager != nullptr)
            manager->release();
        // Only needed to reach the manager, so it is released on both outcomes.
        access->release();
        if (manager_ == nullptr)
            return false;
    }
    FUnknown* object = manager_->createObject(key, value);
    if (object == nullptr)
        return false;
    getter_ = queryOf<IOrvaneServiceGetter>(object);
    if (getter_ != nullptr) {
        // The getter's own reference keeps the object from here on.
        object->release();
        if (IPluginBase* base = queryOf<IPluginBase>(getter_)) {
            if (base->initialize(hostContext) != kResultOk)
                getter_ = nullptr; // its reference goes back to the manager with the object
            base->release();
        }
    }
    // Covers both an object without the getter interface and one whose initialize failed.
    if (getter_ == nullptr)
        manager_->releaseObject(object);
    return getter_ != nullptr;
}

void ZRPXServiceLookup::release()
{
    // The member is cleared first, so a second release finds nothing to do.
    if (IOrvaneServiceGetter* getter = std::exchange(getter_, nullptr)) {
        if (IPluginBase* base = queryOf<IPluginBase>(getter)) {
            base->terminate();
            base->release();
        }
        // The getter goes back through the manager, which is why the manager's own reference is
        // dropped last.
        if (manager_ != nullptr)
            manager_->releaseObject(getter);
        else
            getter->release();
    }
    if (IZRPXObjectManager* manager = std::exchange(manager_, nullptr))
        manager->release();
}

// Null before a successful find and after release.
IOrvaneService* ZRPXServiceLookup::service() const
{
    return getter_ != nullptr ? getter_->getService() : nullptr;
}

} // namespace Kolvarden
