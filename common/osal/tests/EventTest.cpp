// Event semantics within one process, for process-local and named events alike. The
// implementation class is used directly where a test must see how many threads wait.

#include "osal/CDQEvent.h"

#include "CPosixEventImp.h"

#include "support/Elapsed.h"
#include "support/KobjFolder.h"
#include "support/ObjectKinds.h"
#include "testsupport/Wait.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Threads that each wait once on an event and record the result.
class Waiters {
public:
    Waiters(CPosixEventImp& event, int count, std::uint32_t ms)
        : results_(count)
    {
        for (auto& r : results_)
            r = kPending;
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this, &event, i, ms] { results_[i] = event.wait(ms); });
    }
    ~Waiters()
    {
        for (auto& t : threads_)
            t.join();
    }
    int finished(std::uint32_t result) const
    {
        int n = 0;
        for (const auto& r : results_)
            n += r.load() == result ? 1 : 0;
        return n;
    }

    static constexpr std::uint32_t kPending = 0xDEAD;

private:
    std::vector<std::atomic<std::uint32_t>> results_;
    std::vector<std::thread> threads_;
};

class EventSemantics : public KobjFolder, public ::testing::WithParamInterface<ObjectKind> {
protected:
    std::unique_ptr<CPosixEventImp> make(bool manual)
    {
        auto event = std::make_unique<CPosixEventImp>();
        EXPECT_TRUE(event->create(GetParam().name, manual));
        return event;
    }
};

TEST_P(EventSemantics, AutoResetSetStaysUntilOneWaitTakesIt)
{
    auto event = make(false);
    EXPECT_EQ(event->wait(0), DQ_WAIT_TIMEOUT);
    EXPECT_EQ(event->set(), 1);
    EXPECT_EQ(event->set(), 1); // a second set does not count twice
    EXPECT_EQ(event->wait(0), DQ_WAIT_OBJECT_0);
    EXPECT_EQ(event->wait(0), DQ_WAIT_TIMEOUT);
    EXPECT_EQ(event->set(), 1);
    EXPECT_EQ(event->reset(), 1);
    EXPECT_EQ(event->wait(0), DQ_WAIT_TIMEOUT);
}

TEST_P(EventSemantics, ManualResetStaysSignalledUntilReset)
{
    auto event = make(true);
    EXPECT_EQ(event->set(), 1);
    EXPECT_EQ(event->wait(0), DQ_WAIT_OBJECT_0);
    EXPECT_EQ(event->wait(DQ_INFINITE), DQ_WAIT_OBJECT_0);
    EXPECT_EQ(event->reset(), 1);
    EXPECT_EQ(event->wait(0), DQ_WAIT_TIMEOUT);
}

TEST_P(EventSemantics, AutoResetReleasesOneWaiterPerSet)
{
    auto event = make(false);
    Waiters waiters(*event, 2, 10000);
    ASSERT_TRUE(qb::test::waitUntil([&] { return event->waiterCount() == 2; }));
    event->set();
    ASSERT_TRUE(qb::test::waitUntil([&] { return waiters.finished(DQ_WAIT_OBJECT_0) == 1; }));
    EXPECT_EQ(event->waiterCount(), 1);
    event->set();
    ASSERT_TRUE(qb::test::waitUntil([&] { return waiters.finished(DQ_WAIT_OBJECT_0) == 2; }));
    // Had a set released both, the second would have found no one waiting and stayed pending.
    EXPECT_EQ(event->wait(0), DQ_WAIT_TIMEOUT);
    EXPECT_EQ(event->waiterCount(), 0);
}

TEST_P(EventSemantics, AutoResetReleaseSurvivesResetAndSecondSetStays)
{
    // A set releases a blocked waiter at once: a reset right after cannot take it back,
    // and a second set with no one left waiting stays pending.
    auto event = make(false);
    {
        Waiters waiter(*event, 1, 10000);
        ASSERT_TRUE(qb::test::waitUntil([&] { return event->waiterCount() == 1; }));
        event->set();
        event->reset();
        event->set();
    }
    EXPECT_EQ(event->wait(0), DQ_WAIT_OBJECT_0);
    EXPECT_EQ(event->wait(0), DQ_WAIT_TIMEOUT);
}

TEST_P(EventSemantics, ManualResetReleasesAllWaiters)
{
    auto event = make(true);
    {
        Waiters waiters(*event, 3, 10000);
        ASSERT_TRUE(qb::test::waitUntil([&] { return event->waiterCount() == 3; }));
        event->set();
        event->reset(); // those already waiting were released by the set
        ASSERT_TRUE(qb::test::waitUntil([&] { return waiters.finished(DQ_WAIT_OBJECT_0) == 3; }));
    }
    EXPECT_EQ(event->wait(0), DQ_WAIT_TIMEOUT);
}

TEST_P(EventSemantics, WaitRunsOutAfterItsTimeOut)
{
    auto event = make(false);
    std::uint32_t result = 0;
    const long long ms = elapsedMs([&] { result = event->wait(50); });
    EXPECT_EQ(result, DQ_WAIT_TIMEOUT);
    EXPECT_GE(ms, 50);
    EXPECT_EQ(event->waiterCount(), 0);
}

TEST_P(EventSemantics, RecreateUnderAnotherNameDropsTheOldObject)
{
    auto event = make(false);
    event->set();
    ASSERT_TRUE(event->create("other.event", true));
    EXPECT_EQ(event->wait(0), DQ_WAIT_TIMEOUT);
    CPosixEventImp again;
    ASSERT_TRUE(again.create(GetParam().name, false));
    EXPECT_EQ(again.wait(0), DQ_WAIT_TIMEOUT); // nothing kept the first object alive
}

INSTANTIATE_TEST_SUITE_P(Kinds, EventSemantics, ::testing::ValuesIn(kObjectKinds), objectKindLabel);

class EventHandles : public KobjFolder { };

TEST_F(EventHandles, ClosedEventFailsEveryOperation)
{
    CDQEvent event;
    EXPECT_EQ(event.set(), 0);
    EXPECT_EQ(event.reset(), 0);
    EXPECT_EQ(event.signal(), 0);
    EXPECT_EQ(event.wait(0), DQ_WAIT_FAILED);
    EXPECT_EQ(event.wait(DQ_INFINITE), DQ_WAIT_FAILED);
    EXPECT_FALSE(event.waitSignaled(0));
    ASSERT_TRUE(event.create(nullptr, false));
    event.close();
    EXPECT_EQ(event.set(), 0);
    EXPECT_EQ(event.wait(0), DQ_WAIT_FAILED);
}

TEST_F(EventHandles, SameNameIsOneEventUnnamedEventsAreSeparate)
{
    CDQEvent a;
    CDQEvent b;
    ASSERT_TRUE(a.create("shared.name", false));
    ASSERT_TRUE(b.create("shared.name", true)); // the existing event keeps automatic reset
    EXPECT_EQ(a.signal(), 1);
    EXPECT_TRUE(b.waitSignaled(0));
    EXPECT_FALSE(a.waitSignaled(0));

    CDQEvent c;
    CDQEvent d;
    ASSERT_TRUE(c.create(nullptr, false));
    ASSERT_TRUE(d.create("", false));
    c.set();
    EXPECT_EQ(d.wait(0), DQ_WAIT_TIMEOUT);
    EXPECT_EQ(c.wait(0), DQ_WAIT_OBJECT_0);
    EXPECT_FALSE(c.open(nullptr)); // an unnamed event cannot be opened
}

} // namespace
