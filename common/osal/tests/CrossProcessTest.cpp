// Named events and mutexes shared with other processes (the test peer binary).

#include "osal/CDQEvent.h"
#include "osal/CDQMutex.h"

#include "CPosixEventImp.h"

#include "support/Elapsed.h"
#include "support/KobjFolder.h"
#include "support/PeerProcess.h"
#include "testsupport/Wait.h"

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Peers answer in text, so wait results are compared as decimal strings.
const std::string kTimeout = std::to_string(DQ_WAIT_TIMEOUT);
const std::string kSignalled = std::to_string(DQ_WAIT_OBJECT_0);
const std::string kAbandoned = std::to_string(DQ_WAIT_ABANDONED);

class CrossProcess : public KobjFolder {
protected:
    // Each peer has confirmed its setup before the next one starts, so on return they all hold
    // their object.
    std::vector<std::unique_ptr<PeerProcess>> startPeers(int count, const std::string& setup)
    {
        std::vector<std::unique_ptr<PeerProcess>> peers;
        for (int i = 0; i < count; ++i) {
            peers.push_back(std::make_unique<PeerProcess>());
            EXPECT_TRUE(peers.back()->running());
            EXPECT_EQ(peers.back()->call(setup), "ok");
        }
        return peers;
    }
};

TEST_F(CrossProcess, AutoResetSetReleasesExactlyOneWaitingProcess)
{
    auto peers = startPeers(2, "event switch.request 0");
    CPosixEventImp event;
    ASSERT_TRUE(event.create("switch.request", false));
    for (auto& p : peers)
        p->send("wait 10000");
    // Both peers must be counted as waiting before the set; a set that finds no waiter stays
    // pending instead of releasing one.
    ASSERT_TRUE(qb::test::waitUntil([&] { return event.waiterCount() == 2; }));

    ASSERT_EQ(event.set(), 1);
    // Which peer wakes is not fixed: if the first stays silent for 5 seconds, the second is taken
    // as the released one.
    std::optional<std::string> first = peers[0]->reply(5000);
    const bool firstWoke = first.has_value();
    PeerProcess& released = firstWoke ? *peers[0] : *peers[1];
    PeerProcess& other = firstWoke ? *peers[1] : *peers[0];
    if (!firstWoke)
        first = released.reply(5000);
    EXPECT_EQ(first.value_or("none"), kSignalled);
    // The other peer's 10-second wait is still running, so silence here means that the single set
    // did not reach it.
    EXPECT_FALSE(other.reply(200).has_value());

    ASSERT_EQ(event.set(), 1);
    EXPECT_EQ(other.reply(5000).value_or("none"), kSignalled);
    // Two sets released two waiters, so nothing may be left pending.
    EXPECT_EQ(event.wait(0), DQ_WAIT_TIMEOUT);
}

TEST_F(CrossProcess, ManualResetReleasesAllProcessesUntilReset)
{
    auto peers = startPeers(3, "event switch.manual 1");
    CPosixEventImp event;
    ASSERT_TRUE(event.create("switch.manual", true));
    for (auto& p : peers)
        p->send("wait 10000");
    ASSERT_TRUE(qb::test::waitUntil([&] { return event.waiterCount() == 3; }));
    // A single set has to answer all three waits.
    ASSERT_EQ(event.set(), 1);
    for (auto& p : peers)
        EXPECT_EQ(p->reply(5000).value_or("none"), kSignalled);
    // A successful wait does not use up a manual-reset event; a reset from one process ends the
    // signal for the others.
    EXPECT_EQ(peers[0]->call("wait 0"), kSignalled);
    EXPECT_EQ(peers[1]->call("reset"), "1");
    EXPECT_EQ(peers[2]->call("wait 0"), kTimeout);
}

TEST_F(CrossProcess, SetWithNoWaiterStaysUntilOneProcessTakesIt)
{
    auto peers = startPeers(2, "event switch.pending 0");
    // Nobody is waiting, so the set stays in the shared state until peer 1 takes it; after that
    // both peers time out.
    EXPECT_EQ(peers[0]->call("set"), "1");
    EXPECT_EQ(peers[1]->call("wait 0"), kSignalled);
    EXPECT_EQ(peers[0]->call("wait 0"), kTimeout);
    EXPECT_EQ(peers[1]->call("wait 0"), kTimeout);
}

TEST_F(CrossProcess, KilledWaiterDoesNotSwallowASet)
{
    auto peers = startPeers(1, "event switch.killed 0");
    CPosixEventImp event;
    ASSERT_TRUE(event.create("switch.killed", false));
    // The largest 32-bit time-out keeps the peer waiting until it is killed.
    peers[0]->send("wait 4294967295");
    ASSERT_TRUE(qb::test::waitUntil([&] { return event.waiterCount() == 1; }));
    peers[0]->kill();
    // The dead peer could not take itself off the waiter count. If the set still counted it, the
    // release would go to a process that is gone and the wait below would time out.
    ASSERT_EQ(event.set(), 1);
    EXPECT_EQ(event.wait(0), DQ_WAIT_OBJECT_0);
    EXPECT_EQ(event.waiterCount(), 0);
}

TEST_F(CrossProcess, EventStartsCleanAfterItsLastHandleClosed)
{
    {
        // The peer closes the only handle while the event is signalled; neither the object nor its
        // signal may outlive that.
        auto peers = startPeers(1, "event switch.stale 0");
        EXPECT_EQ(peers[0]->call("set"), "1");
        EXPECT_EQ(peers[0]->call("close"), "ok");
    }
    CDQEvent event;
    EXPECT_FALSE(event.open("switch.stale")); // gone with its last handle
    ASSERT_TRUE(event.create("switch.stale", false));
    EXPECT_EQ(event.wait(0), DQ_WAIT_TIMEOUT);

    // While one handle stays open, a set survives the setter's close.
    auto peers = startPeers(1, "event switch.stale 0");
    EXPECT_EQ(peers[0]->call("set"), "1");
    EXPECT_EQ(peers[0]->call("quit"), "timeout");
    EXPECT_EQ(event.wait(0), DQ_WAIT_OBJECT_0);

    // The last handle can also be one that was opened, not created: the event closes first, and
    // the empty folder shows that the object's file went with the opener.
    auto opener = std::make_unique<PeerProcess>();
    EXPECT_EQ(opener->call("open-event switch.stale"), "ok");
    event.close();
    opener.reset();
    EXPECT_EQ(listFolder(folder_), std::vector<std::string> {});
}

TEST_F(CrossProcess, LockHeldByAnotherProcessTimesOutAfter500ms)
{
    auto peers = startPeers(1, "mutex switch.device");
    EXPECT_EQ(peers[0]->call("lock 0"), kSignalled);
    CDQMutex mutex;
    ASSERT_TRUE(mutex.create("switch.device"));
    std::uint32_t result = 0;
    // Only the lower bound is checked, since a busy machine may return later than 500 ms.
    const long long ms = elapsedMs([&] { result = mutex.lock(500); });
    EXPECT_EQ(result, DQ_WAIT_TIMEOUT);
    EXPECT_GE(ms, 500);
    // A refused unlock must leave the peer's ownership alone, which the failed tryLock confirms.
    EXPECT_EQ(mutex.unlock(), 0); // not the owner
    EXPECT_FALSE(mutex.tryLock(0));

    EXPECT_EQ(peers[0]->call("unlock"), "1");
    EXPECT_EQ(mutex.lock(500), DQ_WAIT_OBJECT_0);
    // Ownership has moved to this thread, so the former owner's unlock is refused.
    EXPECT_EQ(peers[0]->call("unlock"), "0");
    EXPECT_EQ(mutex.unlock(), 1);
}

TEST_F(CrossProcess, OwnerThreadLocksRecursivelyAndReleasesLevelByLevel)
{
    auto peers = startPeers(1, "mutex switch.recursive");
    CDQMutex mutex;
    ASSERT_TRUE(mutex.create("switch.recursive"));
    EXPECT_EQ(mutex.lock(500), DQ_WAIT_OBJECT_0);
    // The thread already owns the mutex, so even an infinite wait returns at once and the depth
    // becomes 2. The first unlock leaves depth 1 and the peer still times out; the second frees
    // it, and the third has nothing to release.
    EXPECT_TRUE(mutex.tryLock(DQ_INFINITE));
    EXPECT_EQ(peers[0]->call("lock 0"), kTimeout);
    EXPECT_EQ(mutex.unlock(), 1);
    EXPECT_EQ(peers[0]->call("lock 0"), kTimeout);
    EXPECT_EQ(mutex.unlock(), 1);
    EXPECT_EQ(mutex.unlock(), 0);
    EXPECT_EQ(peers[0]->call("lock 0"), kSignalled);
}

TEST_F(CrossProcess, OwnerClosingItsHandleKeepsOwnershipUntilUnlockThroughANewOne)
{
    auto peers = startPeers(1, "mutex switch.reopen"); // keeps the object alive
    {
        // The handle closes while this thread still owns the mutex. releaseMapping() then keeps
        // the mapping, so the next handle finds the mutex at the same address and can unlock it.
        CDQMutex mutex;
        ASSERT_TRUE(mutex.create("switch.reopen"));
        EXPECT_EQ(mutex.lock(0), DQ_WAIT_OBJECT_0);
    }
    EXPECT_EQ(peers[0]->call("lock 0"), kTimeout);
    CDQMutex again;
    ASSERT_TRUE(again.create("switch.reopen"));
    EXPECT_EQ(again.unlock(), 1);
    EXPECT_EQ(peers[0]->call("lock 0"), kSignalled);
}

TEST_F(CrossProcess, KilledOwnerLeavesMutexAbandonedToTheNextLocker)
{
    auto peers = startPeers(2, "mutex switch.owner");
    CDQMutex mutex;
    ASSERT_TRUE(mutex.create("switch.owner"));
    EXPECT_EQ(peers[0]->call("lock 0"), kSignalled);
    // The kill gives the owner no chance to unlock; the robust mutex reports the death to the next
    // locker.
    peers[0]->kill();

    EXPECT_EQ(mutex.lock(3000), DQ_WAIT_ABANDONED);
    EXPECT_EQ(peers[1]->call("lock 0"), kTimeout); // the abandoned result means owned
    EXPECT_EQ(mutex.unlock(), 1);
    // A regular unlock after the takeover passes the mutex on as usual, without a second abandoned
    // result.
    EXPECT_EQ(peers[1]->call("lock 100"), kSignalled);
    EXPECT_EQ(peers[1]->call("unlock"), "1");
    EXPECT_EQ(mutex.lock(0), DQ_WAIT_OBJECT_0); // consistent again: plain results
    EXPECT_EQ(mutex.unlock(), 1);
}

TEST_F(CrossProcess, MutexWithoutHandlesStartsFreeEvenIfItsOwnerDied)
{
    {
        // Unlike the test above, no handle survives the owner. The killed peer cannot remove the
        // file itself, but its flock ends with it, so the next create finds no other holder and
        // starts from a fresh state instead of an abandoned one.
        auto peers = startPeers(1, "mutex switch.gone");
        EXPECT_EQ(peers[0]->call("lock 0"), kSignalled);
        peers[0]->kill();
    }
    CDQMutex mutex;
    ASSERT_TRUE(mutex.create("switch.gone"));
    EXPECT_EQ(mutex.lock(0), DQ_WAIT_OBJECT_0);
    EXPECT_EQ(mutex.unlock(), 1);
}

TEST_F(CrossProcess, EventAndMutexCannotShareAName)
{
    auto peers = startPeers(1, "mutex switch.kind");
    // Events and mutexes use the same file name for the same object name, so the stored kind
    // decides. Create and open both fail and leave the event without an object, hence the failed
    // wait; the last line tries it from the peer that holds the mutex.
    CDQEvent event;
    EXPECT_FALSE(event.create("switch.kind", false));
    EXPECT_FALSE(event.open("switch.kind"));
    EXPECT_EQ(event.wait(0), DQ_WAIT_FAILED);
    EXPECT_EQ(peers[0]->call("event switch.kind 0"), "fail");
}

} // namespace
