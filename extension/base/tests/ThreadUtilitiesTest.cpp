// Locks, events, semaphores, thread-local slots, thread snapshots and the array of 32-bit
// values that keeps the slot list.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "extension/base/FEvent.h"
#include "extension/base/FProcessPriority.h"
#include "extension/base/FReadWriteLock.h"
#include "extension/base/FSemaphore.h"
#include "extension/base/FThread.h"
#include "extension/base/FThreadLocal.h"
#include "extension/base/FThreadSnapshot.h"
#include "sdk/base/FLock.h"
#include "sdk/base/TArray.h"

namespace {

using namespace Kolvarden;

TEST(FLockTest, ReentersOnOneThreadAndExcludesAnother)
{
    FLock lock("parameterChangesLock");
    lock.lock();
    // This makes a second hold, so it takes two unlocks to free the lock. After the first one,
    // another thread must still be shut out.
    EXPECT_TRUE(lock.tryLock()) << "the holder may lock again";
    lock.unlock();
    // Starts as true, so the false expected below can only come from tryLock.
    bool otherGot = true;
    // The attempt needs a thread of its own, because the holder would simply enter again. Joining
    // at once means otherGot is read only after it has been written.
    std::thread([&] { otherGot = lock.tryLock(); }).join();
    EXPECT_FALSE(otherGot) << "held once more by this thread";
    lock.unlock();
    // The thread that gets the lock also gives it back, since a hold belongs to the thread that
    // took it.
    std::thread([&] {
        otherGot = lock.tryLock();
        if (otherGot)
            lock.unlock();
    }).join();
    EXPECT_TRUE(otherGot);
}

TEST(FLockTest, ExcludesEveryOtherThread)
{
    // Unsynchronised data touched only inside the lock: TSan reports any overlap.
    FLock lock;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                // The guard lives for one pass of the loop, so the lock is free between increments
                // and the threads can interleave. A lost increment would leave the total below 4 *
                // 2000 = 8000.
                FLockGuard guard(lock);
                ++counter;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(counter, 8000);
}

TEST(FReadWriteLockTest, ReadersShareAndAWriterIsAlone)
{
    FReadWriteLock rw;
    ASSERT_TRUE(rw.valid());
    // Two readers inside at once: the second does not wait for the first to leave.
    rw.beginRead();
    bool secondInside = false;
    // This thread ends its own read only after the join, so a lock that made readers wait for each
    // other would hang here instead of failing a check.
    std::thread([&] {
        rw.beginRead();
        secondInside = true;
        rw.endRead();
    }).join();
    EXPECT_TRUE(secondInside);
    rw.endRead();

    // A storm of readers and writers; the data is touched without other locks, so TSan
    // reports any overlap of a writer with anyone, and the counts check the same.
    long shared = 0;
    std::atomic<int> readersInside { 0 };
    std::atomic<int> writersInside { 0 };
    std::atomic<bool> overlap { false };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Threads 0 and 2 write, and threads 1 and 3 read. Two writers with 2000 rounds
                // each give the 4000 expected at the end.
                if (t % 2 == 0) {
                    rw.beginWrite();
                    // The first test catches a second writer and the other one a reader. Each
                    // count goes up after the lock is taken and down before it is released;
                    // otherwise a thread that is already outside could be reported as an overlap.
                    if (++writersInside != 1 || readersInside != 0)
                        overlap = true;
                    ++shared;
                    --writersInside;
                    rw.endWrite();
                } else {
                    rw.beginRead();
                    ++readersInside;
                    if (writersInside != 0)
                        overlap = true;
                    // Volatile keeps the compiler from dropping the otherwise unused read, which
                    // has to happen for TSan to see it.
                    volatile long seen = shared;
                    (void)seen;
                    --readersInside;
                    rw.endRead();
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(shared, 4000);
}

// capacity is what size() must report after the inserts, counted in places and not in stored
// values.
struct ArrayRow {
    const char* name;
    int32 growth;
    int32 inserts;
    bool lastInsertOk;
    int32 capacity;
};

TEST(TArrayTest, GrowthSteps)
{
    // A positive growth adds that many places whenever the array is full: with 10, the 11th insert
    // goes from 10 to 20, and with 3, the 4th goes from 3 to 6. With -1 the places double from 10
    // to 20 to 40, which the 21st insert needs. With 0 there is never any room.
    const ArrayRow rows[] = {
        { "StepZeroRefusesTheFirstInsert", 0, 1, false, 0 },
        { "DefaultStepOfTen", 10, 11, true, 20 },
        { "DoublingStartsAtTen", -1, 21, true, 40 },
        { "StepOfThree", 3, 4, true, 6 },
    };
    for (const ArrayRow& r : rows) {
        TArray<uint32> a(0, r.growth);
        bool ok = true;
        // Only the result of the last insert is kept. The failing row makes a single insert, which
        // is why its expected count is 0.
        for (int32 i = 0; i < r.inserts; ++i)
            ok = a.add(uint32(i));
        EXPECT_EQ(ok, r.lastInsertOk) << r.name;
        EXPECT_EQ(a.size(), r.capacity) << r.name;
        EXPECT_EQ(a.count(), r.lastInsertOk ? r.inserts : 0) << r.name;
    }
    EXPECT_EQ(TArray<uint32>().growth(), 10) << "the default step";
}

TEST(TArrayTest, RemovingFillsTheFreedPlaceWithTheEmptyValue)
{
    TArray<uint32> a;
    for (uint32 v : { 5u, 7u, 5u, 9u })
        ASSERT_TRUE(a.add(v));
    // Removes the 9 from the last place, so nothing moves. data()[3] may still be read afterwards,
    // because the storage has more places than the count of 3.
    EXPECT_TRUE(a.removeAt(3));
    EXPECT_EQ(a.count(), 3);
    EXPECT_EQ(a.data()[3], 0u) << "the freed last place holds the empty value";
    EXPECT_EQ(a.at(3), 0u) << "reading out of range gives the empty value";
    EXPECT_EQ(a.at(-1), 0u);
    EXPECT_EQ(a.indexOf(5u), 0);
    EXPECT_EQ(a.indexOf(9u), -1);
    EXPECT_TRUE(a.contains(7u));
    EXPECT_EQ(a.countOf(5u), 2);
    // Removes only the first 5 and turns 5, 7, 5 into 7, 5. The insert at 0 then gives 1, 7, 5,
    // the order that the iterator has to return.
    EXPECT_TRUE(a.remove(5u));
    EXPECT_EQ(a.at(0), 7u) << "the following values move down";
    EXPECT_TRUE(a.insertAt(0, 1u));
    EXPECT_FALSE(a.insertAt(5, 2u)) << "an index beyond the count";

    std::vector<uint32> forward, backward;
    // The caller owns the iterator and deletes it below. next() and previous() return the current
    // value and then step, so done() is tested before each call.
    TIterator<uint32>* it = a.newIterator();
    for (it->first(); !it->done();)
        forward.push_back(it->next());
    for (it->last(); !it->done();)
        backward.push_back(it->previous());
    delete it;
    EXPECT_EQ(forward, (std::vector<uint32> { 1, 7, 5 }));
    EXPECT_EQ(backward, (std::vector<uint32> { 5, 7, 1 }));

    // Empties the array but keeps its storage, whose first place can still be read and holds the
    // empty value.
    a.removeAll();
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(a.data()[0], 0u);
    EXPECT_TRUE(a.resize(50));
    EXPECT_EQ(a.size(), 50);
}

TEST(FEventTest, OneSetReleasesOneWait)
{
    FEvent e;
    ASSERT_TRUE(e.create());
    // A wait of 0 only polls, so these checks cannot block.
    EXPECT_FALSE(e.wait(0)) << "starts unsignalled";
    e.set();
    EXPECT_TRUE(e.wait(0)) << "a set with no waiter stays until one wait takes it";
    EXPECT_FALSE(e.wait(0)) << "automatic reset";
    e.set();
    // reset() takes back a signal that no wait has used yet.
    e.reset();
    EXPECT_FALSE(e.wait(0));
    e.pulse();
    EXPECT_FALSE(e.wait(0)) << "a pulse with no waiter leaves nothing behind";

    std::atomic<bool> woke { false };
    // The waiter may arrive before or after set(): a signal without a waiter stays pending, so
    // neither order can miss it.
    std::thread waiter([&] { woke = e.wait(); });
    e.set();
    waiter.join();
    EXPECT_TRUE(woke);
    e.close();
    EXPECT_FALSE(e.wait(0));
}

TEST(FSemaphoreTest, CountsAndCloseWakesWaiters)
{
    FSemaphore s;
    EXPECT_FALSE(s.valid());
    EXPECT_FALSE(s.release()) << "not made yet";
    ASSERT_TRUE(s.create(2));
    EXPECT_FALSE(s.create(1)) << "made once";
    EXPECT_TRUE(s.wait(0));
    EXPECT_TRUE(s.wait(0));
    EXPECT_FALSE(s.wait(0));
    // The two waits have brought the count to 0, so the full maximum just fits. One more is
    // refused, and the wait after it finds a unit and returns at once.
    EXPECT_TRUE(s.release(FSemaphore::kMaximum));
    EXPECT_FALSE(s.release(1)) << "past the maximum nothing is added";
    EXPECT_TRUE(s.wait(-1));

    FSemaphore empty;
    ASSERT_TRUE(empty.create(0));
    // Starts at -1, so a thread that never stored a result is not mistaken for a wait that failed
    // with 0.
    std::atomic<int> result { -1 };
    std::thread waiter([&] { result = empty.wait(-1) ? 1 : 0; });
    // The waiter may already be blocked or may not have called wait yet; it has to fail in both
    // cases, or the join would hang.
    empty.close();
    waiter.join();
    EXPECT_EQ(result, 0) << "closing wakes the waiter, which fails";
}

// A counted object that reports its releases.
class Counted : public FUnknown {
public:
    tresult queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++refs; }
    // Only counts and never deletes, so a test can keep the object on its stack and read refs
    // after the last release.
    uint32 release() override { return --refs; }
    // Starts at 1 for the test's own reference. It is atomic because the slot user's thread
    // changes it too.
    std::atomic<uint32> refs { 1 };
};

// Puts an object into a slot on its own thread and ends.
class SlotUser : public FThread {
public:
    // Keeps references only, so the slot and the object must outlive the thread.
    SlotUser(FThreadLocal& slot, Counted& object)
        : FThread("slot user")
        , slot_(slot)
        , object_(object)
    {
    }
    // Waits in this class's destructor, while the members that run() uses still exist.
    ~SlotUser() override { join(); }
    std::atomic<bool> sawOwn { false };

protected:
    uint32 run() override
    {
        // The slot is left filled on purpose, so that the release has to come from the end of the
        // thread.
        slot_.set(&object_);
        sawOwn = slot_.get() == &object_;
        return 0;
    }

private:
    FThreadLocal& slot_;
    Counted& object_;
};

TEST(FThreadLocalTest, AThreadsObjectsAreReleasedWhenItEnds)
{
    // Other slots may be registered already, so the test checks the change and not an absolute
    // number.
    int32 before = FThreadLocal::registeredCount();
    FThreadLocal slot;
    ASSERT_TRUE(slot.create());
    EXPECT_FALSE(slot.create()) << "one slot per object";
    EXPECT_EQ(FThreadLocal::registeredCount(), before + 1);

    Counted mine, theirs;
    ASSERT_TRUE(slot.set(&mine));
    // One reference belongs to the test and one to the slot.
    EXPECT_EQ(mine.refs, 2u);
    {
        SlotUser user(slot, theirs);
        ASSERT_TRUE(user.start());
        ASSERT_TRUE(user.join());
        EXPECT_TRUE(user.sawOwn);
    }
    EXPECT_EQ(theirs.refs, 1u) << "released when its thread ended";
    EXPECT_EQ(slot.get(), &mine) << "each thread sees its own object";

    Counted next;
    // The slot adds a reference to next and gives up the one on mine, which falls from 2 to 1.
    slot.set(&next);
    EXPECT_EQ(mine.refs, 1u) << "setting releases the thread's previous object";
    slot.free();
    EXPECT_EQ(next.refs, 1u);
    EXPECT_FALSE(slot.valid());
    EXPECT_EQ(slot.get(), nullptr);
    EXPECT_EQ(FThreadLocal::registeredCount(), before);
}

TEST(FThreadSnapshotTest, NewThreadsAreTheOnesThatCameLater)
{
    FThreadSnapshot snapshot;
    // The calling thread belongs to the process, so the snapshot holds at least one entry.
    int32 n = snapshot.take();
    ASSERT_GE(n, 1);
    EXPECT_NE(std::find(snapshot.threads().begin(), snapshot.threads().end(), uint32(gettid())),
        snapshot.threads().end());

    // Holds the new thread until the checks are done; a thread that had ended could no longer be
    // collected.
    FSemaphore gate;
    gate.create(0);
    std::atomic<uint32> id { 0 };
    FSemaphore started;
    started.create(0);
    std::thread later([&] {
        // The id is stored before started is released, so the test never looks for the initial 0.
        id = uint32(gettid());
        started.release();
        gate.wait(-1);
    });
    started.wait(-1);
    // Asks for at least one and not exactly one, since other threads may have appeared meanwhile.
    // The search below then looks for this one by its id.
    EXPECT_GE(snapshot.collectNewThreads(), 1);
    EXPECT_NE(std::find(snapshot.newThreads().begin(), snapshot.newThreads().end(), id.load()),
        snapshot.newThreads().end());
    EXPECT_EQ(snapshot.openNewThread(0), 0u) << "threads cannot be opened by id here";
    // Has to come before the join, because the thread waits on the gate without a time limit.
    gate.release();
    later.join();
}

TEST(FProcessPriorityTest, ThePriorityBoostSwitchIsMissing)
{
    EXPECT_FALSE(FProcessPriority::setPriorityBoost(true));
}

} // namespace
