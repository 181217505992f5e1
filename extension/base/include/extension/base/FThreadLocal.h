#pragma once
// A thread-local slot holding one reference-counted object per thread. Slots are registered
// in the module's list under the module's global lock; a thread started by FThread releases
// its objects in every registered slot when it ends. Objects of other threads are released
// by whoever set them (set(null) on that thread). [any-thread]

#include <pthread.h>

#include "sdk/base/FLock.h"
#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class FThreadLocal {
public:
    FThreadLocal() = default;
    // Frees the slot.
    ~FThreadLocal() { free(); }
    FThreadLocal(const FThreadLocal&) = delete;
    FThreadLocal& operator=(const FThreadLocal&) = delete;

    // False when the system has no slot left (or one is held already).
    bool create();
    // The calling thread's object, no reference added; null when none or no slot.
    FUnknown* get() const;
    // Keeps a reference to object for the calling thread and releases the one it held.
    // False without a slot.
    bool set(FUnknown* object);
    // Unregisters and frees the slot (the calling thread's object is released first).
    void free();
    bool valid() const { return created_; }

    // The module's global lock, made at load time; it guards the list of slots.
    static FLock& globalLock();
    // The number of registered slots.
    static int32 registeredCount();

private:
    pthread_key_t key_ {};
    bool created_ = false;
};

} // namespace Kolvarden
