/*
 * Keeps one reference-counted object per thread in each slot, using pthread keys. The keys of
 * created slots are also listed, so that releaseThreadLocals() can drop the calling thread's
 * objects from every slot. The keys have no destructor, so a thread has to make that call itself
 * before it ends. gGlobalLock guards the list.
 */
#include "extension/base/FThreadLocal.h"

#include "ThreadLocals.h"
#include "sdk/base/TArray.h"

namespace Kolvarden {

namespace {

// Made at load time: it guards the slot list from then on.
FLock gGlobalLock("FThreadLocal");
TArray<uint32>* gSlots = nullptr; // made on first use, under gGlobalLock

} // namespace

FLock& FThreadLocal::globalLock()
{
    return gGlobalLock;
}

int32 FThreadLocal::registeredCount()
{
    FLockGuard guard(gGlobalLock);
    return gSlots ? gSlots->count() : 0;
}

bool FThreadLocal::create()
{
    if (created_ || pthread_key_create(&key_, nullptr) != 0)
        return false;
    FLockGuard guard(gGlobalLock);
    if (!gSlots)
        gSlots = new TArray<uint32>;
    if (!gSlots->add(uint32(key_))) {
        pthread_key_delete(key_);
        return false;
    }
    created_ = true;
    return true;
}

FUnknown* FThreadLocal::get() const
{
    return created_ ? static_cast<FUnknown*>(pthread_getspecific(key_)) : nullptr;
}

bool FThreadLocal::set(FUnknown* object)
{
    if (!created_)
        return false;
    // Counted before the old object is released, so setting the object already held cannot destroy
    // it.
    if (object)
        object->addRef();
    FUnknown* old = get();
    pthread_setspecific(key_, object);
    if (old)
        old->release();
    return true;
}

void FThreadLocal::free()
{
    if (!created_)
        return;
    set(nullptr);
    FLockGuard guard(gGlobalLock);
    if (gSlots)
        gSlots->remove(uint32(key_));
    // Deleted under the lock and after leaving the list, so releaseThreadLocals() never reads a
    // deleted key.
    pthread_key_delete(key_);
    created_ = false;
}

} // namespace Kolvarden

namespace qb::extension::detail {

void releaseThreadLocals()
{
    using namespace Kolvarden;
    FLockGuard guard(gGlobalLock);
    if (!gSlots)
        return;
    for (int32 i = 0; i < gSlots->count(); ++i) {
        auto key = pthread_key_t(gSlots->at(i));
        if (auto* object = static_cast<FUnknown*>(pthread_getspecific(key))) {
            // Emptied first, so code run by the release finds no object here.
            pthread_setspecific(key, nullptr);
            object->release();
        }
    }
}

} // namespace qb::extension::detail
