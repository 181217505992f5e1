// The thread class: what a thread gets around its work, priorities, processors, joining
// with a time limit and the module's thread observer.

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "com/ComTestHooks.h"
#include "extension/base/FSemaphore.h"
#include "extension/base/FThread.h"

namespace {

using namespace Kolvarden;

// A thread that records what it finds and then waits until the test lets it end.
class ProbeThread : public FThread {
public:
    // Both semaphores start at 0, so each wait blocks until the other side releases it.
    explicit ProbeThread(const char8* name = "probe")
        : FThread(name)
    {
        running_.create(0);
        mayEnd_.create(0);
    }
    // The thread has to be over before the members go, since run() uses them. Releasing here as
    // well lets a test that stopped at a failed assertion still end its thread; a second release
    // does no harm.
    ~ProbeThread() override
    {
        letEnd();
        join();
    }
    // Blocks until run() has begun.
    void waitRunning() { ASSERT_TRUE(running_.wait(-1)); }
    void letEnd() { mayEnd_.release(); }

    // The starting values differ from the expected ones, so a run() that recorded nothing fails
    // the test.
    std::atomic<int> comDepth { -1 };
    std::atomic<bool> wasCurrent { false };
    std::string systemName;

protected:
    uint32 run() override
    {
        comDepth = CoInitializeDepth();
        wasCurrent = isCurrentThread();
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        systemName = buffer;
        // Everything is recorded before this release, which is why the test may read it once
        // waitRunning() has returned.
        running_.release();
        mayEnd_.wait(-1);
        return 7;
    }

private:
    FSemaphore running_;
    FSemaphore mayEnd_;
};

TEST(FThreadTest, RunGetsComItsNameAndItsIdentity)
{
    ProbeThread t("qb318 hosted effect worker");
    EXPECT_EQ(t.threadId(), 0u);
    ASSERT_TRUE(t.start());
    EXPECT_FALSE(t.start()) << "a thread starts once";
    t.waitRunning();
    EXPECT_EQ(t.comDepth.load(), 1) << "COM is initialised for the thread";
    EXPECT_TRUE(t.wasCurrent.load());
    EXPECT_FALSE(t.isCurrentThread()) << "asked from another thread";
    EXPECT_NE(t.threadId(), 0u);
    t.letEnd();
    EXPECT_TRUE(t.join());
    // Linux allows 16 bytes for a thread name including the terminator, so the name is cut inside
    // "effect".
    EXPECT_EQ(t.systemName, "qb318 hosted ef") << "the system keeps 15 bytes of the name";
    EXPECT_FALSE(t.terminate()) << "forced termination is not offered";
}

TEST(FThreadTest, JoinWaitsOnlyAsLongAsAsked)
{
    ProbeThread t;
    EXPECT_TRUE(t.join(0)) << "a thread never started counts as ended";
    ASSERT_TRUE(t.start());
    t.waitRunning();
    // run() cannot end before letEnd, so this time runs out whatever the machine's speed.
    EXPECT_FALSE(t.join(1));
    t.letEnd();
    EXPECT_TRUE(t.join());
    EXPECT_TRUE(t.join(0));
}

// One priority with its system value in a process of normal class and in any other.
struct PriorityRow {
    int32 priority;
    int32 normalClass;
    int32 otherClass;
};

TEST(FThreadTest, PriorityTable)
{
    // The system values are on the scale of Windows thread priorities. Both ends are the same in
    // either class; the steps between lie one lower outside the normal class, so 2 gives 0 or -1.
    const PriorityRow rows[] = {
        { 0, -15, -15 },
        { 1, -1, -2 },
        { 2, 0, -1 },
        { 3, 1, 0 },
        { 4, 2, 1 },
        { 5, 15, 15 },
    };
    for (const PriorityRow& r : rows) {
        EXPECT_EQ(FThread::systemPriorityFor(r.priority, true), r.normalClass) << r.priority;
        EXPECT_EQ(FThread::systemPriorityFor(r.priority, false), r.otherClass) << r.priority;
    }
    // Numbers outside 0 to 5 map to 0.
    EXPECT_EQ(FThread::systemPriorityFor(6, true), 0);
    EXPECT_EQ(FThread::systemPriorityFor(-1, false), 0);
}

TEST(FThreadTest, AnInvalidPriorityOnARunningThreadChangesNothing)
{
    ProbeThread t;
    EXPECT_EQ(t.priority(), 2);
    EXPECT_TRUE(t.setPriority(9)) << "without a thread the value is only stored";
    // Replaces the stored 9, so the thread starts with a priority that the table knows.
    EXPECT_TRUE(t.setPriority(1));
    ASSERT_TRUE(t.start());
    t.waitRunning();
    // getpriority() may return -1 as a real value, so only errno tells a failure. On Linux a
    // thread id given with PRIO_PROCESS addresses that single thread.
    errno = 0;
    int applied = getpriority(PRIO_PROCESS, id_t(t.threadId()));
    ASSERT_EQ(errno, 0);
    EXPECT_FALSE(t.setPriority(6));
    EXPECT_FALSE(t.setPriority(-1));
    EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(t.threadId())), applied) << "the thread keeps its priority";
    // Lowering always works without a privilege.
    EXPECT_TRUE(t.setPriority(0));
    // 19 is the lowest priority on the nice scale.
    EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(t.threadId())), 19);
    EXPECT_EQ(t.systemPriority(), -15);
}

cpu_set_t affinityOf(FThread& t)
{
    cpu_set_t set;
    // Cleared first, so a failed query yields an empty set and the counts in the test do not
    // match.
    CPU_ZERO(&set);
    sched_getaffinity(pid_t(t.threadId()), sizeof set, &set);
    return set;
}

TEST(FThreadTest, ProcessorsWithinTheProcessMask)
{
    cpu_set_t process;
    CPU_ZERO(&process);
    ASSERT_EQ(sched_getaffinity(getpid(), sizeof process, &process), 0);
    // Processor 0 may be closed to the process, for instance in a container, so the first
    // permitted one is looked up.
    int first = 0;
    while (!CPU_ISSET(first, &process))
        ++first;

    ProbeThread t;
    EXPECT_FALSE(t.setProcessor(first)) << "without a thread nothing is applied";
    EXPECT_EQ(t.processor(), first) << "but the value is kept";
    ASSERT_TRUE(t.start());
    t.waitRunning();
    cpu_set_t one = affinityOf(t);
    EXPECT_EQ(CPU_COUNT(&one), 1) << "start applies the stored processor";
    EXPECT_TRUE(CPU_ISSET(first, &one));

    EXPECT_TRUE(t.setProcessor(-1));
    cpu_set_t all = affinityOf(t);
    EXPECT_TRUE(CPU_EQUAL(&all, &process)) << "-1 selects every processor of the process";
    EXPECT_FALSE(t.setProcessor(-2));
    // If first is 3, 35 has to select processor 3 again.
    EXPECT_TRUE(t.setProcessor(first + 32)) << "the processor number counts modulo 32";
    one = affinityOf(t);
    EXPECT_TRUE(CPU_ISSET(first, &one) && CPU_COUNT(&one) == 1);
    // One processor outside the mask is enough; where all 32 are permitted, this part checks
    // nothing.
    for (int cpu = 0; cpu < 32; ++cpu) {
        if (!CPU_ISSET(cpu, &process)) {
            EXPECT_FALSE(t.setProcessor(cpu)) << "processor " << cpu << " is not the process's";
            break;
        }
    }
}

// A global, because the observer lambda captures nothing.
std::vector<std::pair<FThread*, bool>> gObserved;

TEST(FThreadTest, TheObserverSeesEveryThreadMadeAndGone)
{
    gObserved.clear();
    FThread::setObserver([](FThread* t, bool created) { gObserved.emplace_back(t, created); });
    FThread* seen = nullptr;
    {
        // The inner scope destroys the thread before the list is compared.
        FThread plain("plain");
        seen = &plain;
        EXPECT_TRUE(plain.start());
        EXPECT_TRUE(plain.join());
    }
    // Taken out again so that threads of later tests are not recorded.
    FThread::setObserver(nullptr);
    // The pointer is only compared here, as its object no longer exists.
    EXPECT_EQ(gObserved, (std::vector<std::pair<FThread*, bool>> { { seen, true }, { seen, false } }));
}

} // namespace
