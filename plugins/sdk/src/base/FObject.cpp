/*
 * Implements a reference-counted object base and the module's singleton list. Change notices go to
 * one module-wide update handler when it is set, and otherwise straight to the object's own
 * changeDelivered. Singletons register the address of their pointer; the list is released once, at
 * unload or by an earlier explicit call, and later registrations are ignored.
 */
#include "sdk/base/FObject.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "sdk/base/IUpdateHandler.h"
#include "sdk/base/ModuleSingletons.h"
#include "sdk/base/TArray.h"

namespace Kolvarden {

int32 interlockedAdd(int32& var, int32 amount)
{
    // fetch_add returns the value before the addition, so the amount is added again to give the
    // new one: 5 with -1 returns 4.
    return std::atomic_ref<int32>(var).fetch_add(amount) + amount;
}

namespace {

// Stored without taking a reference, so whoever sets a handler must keep it alive until it is
// replaced or cleared with null.
std::atomic<IUpdateHandler*> gUpdateHandler { nullptr };

// Plain data only, so nothing here depends on the order of static teardown.
std::mutex gSingletonMutex;
TArray<FObject**>* gSingletons = nullptr;
std::atomic<bool> gSingletonsReleased { false };

// Constructed at load: makes the class id exist before other code runs, and releases the
// module singletons at unload while the id is still alive.
struct ModuleLifetime {
    ModuleLifetime() { FObject::classId(); }
    ~ModuleLifetime() { releaseModuleSingletons(); }
} gModuleLifetime;

} // namespace

const FUID& FObject::classId()
{
    // Drawn at random on the first call and then kept, so the value must not be saved or expected
    // to match in another run.
    static const FUID id = [] {
        FUID fresh;
        fresh.createNew();
        return fresh;
    }();
    return id;
}

FObject* FObject::unknownToObject(FUnknown* unknown)
{
    if (!unknown)
        return nullptr;
    FObject* object = nullptr;
    if (unknown->queryInterface(classId().bytes(), reinterpret_cast<void**>(&object)) != kResultOk || !object)
        return nullptr;
    // A successful queryInterface added a reference. It is given back here, so the caller gets a
    // borrowed pointer and must call addRef to keep the object.
    object->release();
    return object;
}

IUpdateHandler* FObject::getUpdateHandler()
{
    return gUpdateHandler.load();
}
void FObject::setUpdateHandler(IUpdateHandler* handler)
{
    gUpdateHandler.store(handler);
}

bool FObject::classNameIs(const char8* name, const char8* own)
{
    return name && std::strcmp(name, own) == 0;
}

tresult FObject::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    // Answering to classId is what lets unknownToObject recognise an FObject behind any interface
    // pointer.
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IDependent::iid) || classId() == iid) {
        addRef();
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 FObject::addRef()
{
    return uint32(refCount_.fetch_add(1) + 1);
}

uint32 FObject::release()
{
    int32 before = refCount_.fetch_sub(1);
    if (before == 1) {
        // The destructor may cause a balanced addRef and release on this object, for instance
        // through the update handler. From -1000 such a pair goes to -999 and back, never through
        // 1, so the object is not deleted twice.
        refCount_.store(-1000);
        delete this;
        return 0;
    }
    return uint32(before - 1);
}

void FObject::update(FUnknown*, int32) { }

FObject::~FObject()
{
    // A change queued for this object would otherwise be delivered to freed memory.
    if (IUpdateHandler* handler = getUpdateHandler()) {
        IUpdateManager* manager = nullptr;
        if (handler->queryInterface(IUpdateManager::iid, reinterpret_cast<void**>(&manager)) == kResultOk
            && manager) {
            manager->cancelPendingUpdates(this);
            manager->release();
        }
    }
}

bool FObject::isKindOf(const char8* name, bool) const
{
    return classNameIs(name, "FObject");
}

void FObject::notifyChanged(int32 message)
{
    if (IUpdateHandler* handler = getUpdateHandler())
        handler->triggerUpdates(this, message);
    else
        changeDelivered(message);
}

// Without a handler nothing can be postponed: changeDelivered runs before this returns, just as in
// notifyChanged.
void FObject::notifyChangedLater(int32 message)
{
    if (IUpdateHandler* handler = getUpdateHandler())
        handler->deferUpdates(this, message);
    else
        changeDelivered(message);
}

void FObject::changeDelivered(int32) { }

void FObject::detachDependent(IDependent* dependent)
{
    if (IUpdateHandler* handler = getUpdateHandler())
        handler->removeDependent(this, dependent);
}

void registerModuleSingleton(FObject** address)
{
    std::lock_guard guard(gSingletonMutex);
    // The flag is checked under the same mutex that guards taking the list, so a registration
    // either gets into the list before it is taken or is dropped.
    if (gSingletonsReleased.load() || !address)
        return;
    if (!gSingletons)
        gSingletons = new TArray<FObject**>(0, 10);
    gSingletons->add(address);
}

bool moduleSingletonsReleased()
{
    return gSingletonsReleased.load();
}

void releaseModuleSingletons()
{
    TArray<FObject**>* list;
    {
        std::lock_guard guard(gSingletonMutex);
        if (gSingletonsReleased.exchange(true))
            return;
        // The list is detached under the lock but released outside it, because a destructor that
        // registers a singleton would otherwise lock the same mutex again.
        list = std::exchange(gSingletons, nullptr);
    }
    if (!list)
        return;
    for (int32 i = 0; i < list->count(); ++i) {
        FObject** address = list->at(i);
        // The pointer is read now, not at registration, so a singleton already cleared to null is
        // skipped, and an address registered twice is released only once.
        if (FObject* object = *address) {
            object->release();
            *address = nullptr;
        }
    }
    delete list;
}

} // namespace Kolvarden
