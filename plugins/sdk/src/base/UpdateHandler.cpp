/*
 * Records which dependents listen to which object and passes change messages on to them, at once
 * or at a later flush. Objects are compared by their FUnknown identity, so different interfaces of
 * one object lead to the same bucket. deliver copies an object's dependents under lock_ and calls
 * them without it; the copy is listed in inProgress so that removeDependent can still blank its
 * entries. Deferred changes wait in a list until flushDeferredUpdates hands them to deliver. The
 * handler takes no references, so a dependent has to be removed before it goes away.
 */
#include "sdk/base/UpdateHandler.h"

#include <atomic>
#include <cstdint>
#include <memory>

#include "sdk/base/TArray.h"
#include "sdk/base/TLinkedList.h"

namespace Kolvarden {

namespace {

struct Dependency {
    FUnknown* object = nullptr;
    IDependent* dependent = nullptr;
    bool operator==(const Dependency& o) const { return object == o.object && dependent == o.dependent; }
};

// Orders by object alone, so the dependents of one object form one unbroken run. Lookups pass a
// null dependent and count on indexOf to find the start of that run.
struct DependencyLess {
    bool operator()(const Dependency& a, const Dependency& b) const
    {
        return reinterpret_cast<std::uintptr_t>(a.object) < reinterpret_cast<std::uintptr_t>(b.object);
    }
};

struct DeferedChange {
    FUnknown* object = nullptr;
    int32 message = 0;
    // Ignores the message, so removing { identity, 0 } takes out a change of that object whatever
    // its message is.
    bool operator==(const DeferedChange& o) const { return object == o.object; }
};

// Entries are atomic because removeDependent nulls them while another thread delivers.
using DependentSlot = std::atomic<IDependent*>;

struct UpdateData {
    FUnknown* object = nullptr;
    DependentSlot* dependents = nullptr;
    int32 count = 0;
    // Nested or parallel deliveries of one object differ in their slot array, which is why it is
    // compared too.
    bool operator==(const UpdateData& o) const { return object == o.object && dependents == o.dependents; }
};

using Bucket = TOrderedArray<Dependency, DependencyLess>;

int32 bucketIndex(FUnknown* identity)
{
    // Takes address bits 12 to 19: 0x12345678 gives 0x45, bucket 69. The mask allows 0 to 255, so
    // kBucketCount must be at least 256.
    return int32((reinterpret_cast<std::uintptr_t>(identity) >> 12) & 0xFF);
}

// The object's FUnknown identity, without keeping the reference the query adds.
FUnknown* identityOf(FUnknown* object)
{
    if (!object)
        return nullptr;
    FUnknown* identity = nullptr;
    if (object->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&identity)) != kResultOk || !identity)
        return nullptr;
    // From here on the pointer is borrowed and serves as a key; the caller's own reference must
    // keep the object alive.
    identity->release();
    return identity;
}

} // namespace

struct UpdateHandler::Table {
    Bucket buckets[kBucketCount];
    TLinkedList<DeferedChange> deferred;
    TLinkedList<UpdateData> inProgress;

    bool isBeingDelivered(FUnknown* identity)
    {
        for (auto* n = inProgress.head(); n; n = n->next)
            if (n->element.object == identity)
                return true;
        return false;
    }
    bool hasDependents(FUnknown* identity)
    {
        return buckets[bucketIndex(identity)].indexOf(Dependency { identity, nullptr }) >= 0;
    }
};

UpdateHandler::UpdateHandler()
    : table_(new Table)
{
    // Only the first handler becomes the module's.
    if (!getUpdateHandler())
        setUpdateHandler(static_cast<IUpdateHandler*>(this));
}

UpdateHandler::~UpdateHandler()
{
    // Another handler may hold the module's slot, and clearing it regardless would unregister that
    // one.
    if (getUpdateHandler() == static_cast<IUpdateHandler*>(this))
        setUpdateHandler(nullptr);
    delete table_;
}

tresult UpdateHandler::queryInterface(const TUID iid, void** obj)
{
    if (queryAs<IUpdateHandler>(this, iid, obj) || queryAs<IUpdateManager>(this, iid, obj))
        return kResultOk;
    return FObject::queryInterface(iid, obj);
}

tresult UpdateHandler::addDependent(FUnknown* object, IDependent* dependent)
{
    FUnknown* identity = identityOf(object);
    if (!identity || !dependent)
        return kResultFalse;
    FLockGuard guard(lock_);
    table_->buckets[bucketIndex(identity)].add(Dependency { identity, dependent });
    return kResultOk;
}

tresult UpdateHandler::removeDependent(FUnknown* object, IDependent* dependent)
{
    FUnknown* identity = identityOf(object);
    if (!identity && !dependent)
        return kResultFalse;
    FLockGuard guard(lock_);
    // Blanking the slots keeps a running delivery from calling this dependent if its turn is still
    // to come.
    for (auto* n = table_->inProgress.head(); n; n = n->next) {
        UpdateData& u = n->element;
        if (identity && u.object != identity)
            continue;
        for (int32 i = 0; i < u.count; ++i)
            if (u.dependents[i].load() == dependent)
                u.dependents[i].store(nullptr);
    }
    if (identity) {
        Bucket& bucket = table_->buckets[bucketIndex(identity)];
        int32 first = bucket.indexOf(Dependency { identity, nullptr });
        bool othersRemain = false;
        if (first >= 0) {
            // The index stays put after a removal because the next entry moves down into its
            // place.
            for (int32 i = first; i < bucket.count() && bucket.at(i).object == identity;) {
                if (!dependent || bucket.at(i).dependent == dependent) {
                    bucket.removeAt(i);
                } else {
                    othersRemain = true;
                    ++i;
                }
            }
        }
        // With nobody left to tell, waiting changes are dropped. cancelPendingUpdates takes lock_
        // again, so the lock must be re-entrant for the thread that owns it.
        if (!othersRemain)
            cancelPendingUpdates(identity);
    } else {
        for (Bucket& bucket : table_->buckets)
            for (int32 i = 0; i < bucket.count();) {
                if (bucket.at(i).dependent == dependent)
                    bucket.removeAt(i);
                else
                    ++i;
            }
    }
    return kResultOk;
}

void UpdateHandler::tellDelivered(FUnknown* identity, int32 message)
{
    if (message == IDependent::kDestroyed)
        return;
    FObject* object = nullptr;
    // The class id is used as an interface id, so an object that does not answer to it is left
    // out. The release below balances the reference this query adds.
    if (identity->queryInterface(FObject::classId().bytes(), reinterpret_cast<void**>(&object)) == kResultOk
        && object) {
        object->changeDelivered(message);
        object->release();
    }
}

tresult UpdateHandler::deliver(FUnknown* identity, int32 message)
{
    if (!identity)
        return kResultFalse;
    // Most objects have a handful of dependents: only large sets go to the heap.
    constexpr int32 kInline = 32;
    DependentSlot inlineSlots[kInline];
    std::unique_ptr<DependentSlot[]> heapSlots;
    DependentSlot* slots = inlineSlots;
    int32 count = 0;
    {
        FLockGuard guard(lock_);
        Bucket& bucket = table_->buckets[bucketIndex(identity)];
        int32 first = bucket.indexOf(Dependency { identity, nullptr });
        if (first >= 0) {
            int32 end = first;
            while (end < bucket.count() && bucket.at(end).object == identity && end - first < kMaxDependents)
                ++end;
            count = end - first;
            if (count > kInline) {
                heapSlots.reset(new DependentSlot[size_t(count)]);
                slots = heapSlots.get();
            }
            for (int32 i = 0; i < count; ++i)
                slots[i].store(bucket.at(first + i).dependent);
            // The entry points at slots owned by this call, on its stack or heap, so it has to
            // leave the list before the function returns.
            table_->inProgress.add(UpdateData { identity, slots, count });
        }
    }
    // No lock is held here, so an update may wait for another thread that needs this handler.
    for (int32 i = 0; i < count; ++i)
        if (IDependent* d = slots[i].load())
            d->update(identity, message);
    if (count > 0) {
        FLockGuard guard(lock_);
        table_->inProgress.remove(UpdateData { identity, slots, count });
    }
    // Runs even without dependents, although the result is then kResultFalse.
    tellDelivered(identity, message);
    return count > 0 ? kResultOk : kResultFalse;
}

tresult UpdateHandler::triggerUpdates(FUnknown* object, int32 message)
{
    return deliver(identityOf(object), message);
}

tresult UpdateHandler::deferUpdates(FUnknown* object, int32 message)
{
    FUnknown* identity = identityOf(object);
    if (!identity)
        return kResultFalse;
    FLockGuard guard(lock_);
    if (!table_->hasDependents(identity)) {
        tellDelivered(identity, message);
        return kResultOk;
    }
    // The same object and message wait only once: deferring 1, 2 and 1 again leaves two entries.
    for (auto* n = table_->deferred.head(); n; n = n->next)
        if (n->element.object == identity && n->element.message == message)
            return kResultOk;
    table_->deferred.add(DeferedChange { identity, message });
    return kResultOk;
}

tresult UpdateHandler::cancelPendingUpdates(FUnknown* object)
{
    FUnknown* identity = identityOf(object);
    if (!identity)
        return kResultFalse;
    FLockGuard guard(lock_);
    while (table_->deferred.remove(DeferedChange { identity, 0 })) { }
    return kResultOk;
}

tresult UpdateHandler::flushDeferredUpdates(FUnknown* object)
{
    FUnknown* identity = object ? identityOf(object) : nullptr;
    if (object && !identity)
        return kResultFalse;
    TLinkedList<DeferedChange> postponed;
    for (;;) {
        DeferedChange change;
        bool busy;
        {
            FLockGuard guard(lock_);
            // The search restarts at the head because the list may have changed while deliver ran
            // without the lock; changes deferred meanwhile are picked up too.
            auto* n = table_->deferred.head();
            while (n && identity && n->element.object != identity)
                n = n->next;
            if (!n)
                break;
            change = n->element;
            // Removes the first change of that object, which is this one.
            table_->deferred.remove(change);
            busy = table_->isBeingDelivered(change.object);
        }
        // A change of an object being delivered elsewhere waits for a later flush.
        if (busy)
            postponed.add(change);
        else
            deliver(change.object, change.message);
    }
    // Put back only after the loop: added inside it, a busy change would be found again and again.
    if (!postponed.isEmpty()) {
        FLockGuard guard(lock_);
        for (auto* n = postponed.head(); n; n = n->next)
            table_->deferred.add(n->element);
    }
    return kResultOk;
}

} // namespace Kolvarden
