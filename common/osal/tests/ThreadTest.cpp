// CDQThread: waits, exit codes and the thread's independence from its object.

#include "osal/CDQEvent.h"
#include "osal/CDQThread.h"

#include "testsupport/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

// A procedure that blocks until released, then records its id and returns its code.
struct Gate {
    CDQEvent release;
    CDQEvent finished;
    std::atomic<std::uint32_t> tid { 0 };
    std::uint32_t code = 42;

    Gate()
    {
        release.create(nullptr, true);
        finished.create(nullptr, true);
    }
    static std::uint32_t proc(void* p)
    {
        Gate& g = *static_cast<Gate*>(p);
        g.tid = static_cast<std::uint32_t>(gettid());
        g.release.wait(DQ_INFINITE);
        // Nothing of the gate is touched once it is finished: the test may end and take it.
        const std::uint32_t code = g.code;
        g.finished.set();
        return code;
    }
};

TEST(CDQThread, JoinAndExitCodeFollowTheProcedure)
{
    Gate gate;
    CDQThread thread;
    ASSERT_TRUE(thread.start(&Gate::proc, &gate));
    EXPECT_FALSE(thread.join(0));
    EXPECT_EQ(thread.wait(20), DQ_WAIT_TIMEOUT);
    std::uint32_t code = 0;
    EXPECT_EQ(thread.getExitCode(&code), 1);
    EXPECT_EQ(code, DQ_STILL_ACTIVE);

    gate.release.set();
    EXPECT_TRUE(thread.join(DQ_INFINITE));
    EXPECT_EQ(thread.getExitCode(&code), 1);
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(thread.threadId(), gate.tid.load());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(thread.wait(0), DQ_WAIT_OBJECT_0);

    thread.close(); // waits and the exit code outlive the handle
    EXPECT_EQ(thread.wait(10), DQ_WAIT_OBJECT_0);
    EXPECT_TRUE(thread.join(0));
    EXPECT_EQ(thread.getExitCode(&code), 1);
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(thread.getExitCode(nullptr), 0);
}

TEST(CDQThread, WaitsRepeatAfterCloseWhileTheThreadRuns)
{
    Gate gate;
    CDQThread thread;
    ASSERT_TRUE(thread.start(&Gate::proc, &gate));
    thread.close();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(thread.wait(5), DQ_WAIT_TIMEOUT);
    gate.release.set();
    EXPECT_EQ(thread.wait(DQ_INFINITE), DQ_WAIT_OBJECT_0);
}

TEST(CDQThread, DeletingTheObjectLeavesTheThreadRunning)
{
    Gate gate;
    auto thread = std::make_unique<CDQThread>();
    ASSERT_TRUE(thread->start(&Gate::proc, &gate));
    EXPECT_EQ(thread->terminate(), 0); // not offered: the thread runs on
    thread.reset();
    EXPECT_EQ(gate.finished.wait(0), DQ_WAIT_TIMEOUT);
    gate.release.set();
    EXPECT_EQ(gate.finished.wait(10000), DQ_WAIT_OBJECT_0);
}

TEST(CDQThread, RestartFollowsTheNewThread)
{
    Gate first;
    Gate second;
    second.code = 7;
    CDQThread thread;
    ASSERT_TRUE(thread.start(&Gate::proc, &first));
    const std::uint32_t firstId = thread.threadId();
    ASSERT_TRUE(thread.start(&Gate::proc, &second));
    EXPECT_NE(thread.threadId(), firstId);
    second.release.set();
    EXPECT_TRUE(thread.join(DQ_INFINITE));
    std::uint32_t code = 0;
    thread.getExitCode(&code);
    EXPECT_EQ(code, 7u);
    first.release.set();
    EXPECT_EQ(first.finished.wait(10000), DQ_WAIT_OBJECT_0);
}

// A process that exits right after its last wait must not meet its thread still ending:
// the thread's own clean-up (its thread-local objects) has run when the wait returns. The
// kernel may keep the task's entry a moment longer, after the thread ran its last code.
namespace {
std::atomic<bool> gThreadCleanupDone { false };
struct ThreadCleanup {
    ~ThreadCleanup() { gThreadCleanupDone = true; }
};
struct CleanupGate : Gate {
    static std::uint32_t proc(void* p)
    {
        thread_local ThreadCleanup cleanup;
        (void)cleanup;
        return Gate::proc(p);
    }
};
} // namespace

TEST(CDQThread, FinishedWaitLeavesNoSystemThreadBehind)
{
    gThreadCleanupDone = false;
    CleanupGate gate;
    auto thread = std::make_unique<CDQThread>();
    ASSERT_TRUE(thread->start(&CleanupGate::proc, &gate));
    const std::string task = "/proc/self/task/" + std::to_string(thread->threadId());
    ASSERT_EQ(access(task.c_str(), F_OK), 0);
    gate.release.set();
    ASSERT_EQ(thread->wait(DQ_INFINITE), DQ_WAIT_OBJECT_0);
    EXPECT_TRUE(gThreadCleanupDone) << "the thread was still ending after the wait";
    EXPECT_EQ(thread->wait(0), DQ_WAIT_OBJECT_0);
    EXPECT_TRUE(qb::test::waitUntil([&] { return access(task.c_str(), F_OK) != 0; }, 30000));
}

TEST(CDQThread, NotStartedOrClosedThreadRefusesPriorityAndWaits)
{
    CDQThread thread;
    std::uint32_t code = 0;
    EXPECT_EQ(thread.wait(0), DQ_WAIT_FAILED);
    EXPECT_FALSE(thread.join(DQ_INFINITE));
    EXPECT_EQ(thread.getExitCode(&code), 0);
    EXPECT_EQ(thread.threadId(), 0u);
    EXPECT_EQ(thread.setPriority(DQ_THREAD_PRIORITY_NORMAL), 0);
    EXPECT_EQ(thread.getPriority(), DQ_THREAD_PRIORITY_ERROR);
    EXPECT_FALSE(thread.start(nullptr, nullptr));

    Gate gate;
    ASSERT_TRUE(thread.start(&Gate::proc, &gate));
    EXPECT_EQ(thread.getPriority(), DQ_THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(thread.setPriority(DQ_THREAD_PRIORITY_HIGHEST), 1);
    EXPECT_EQ(thread.getPriority(), DQ_THREAD_PRIORITY_HIGHEST);
    EXPECT_EQ(thread.setPriority(5), 0);
    EXPECT_EQ(thread.getPriority(), DQ_THREAD_PRIORITY_HIGHEST);
    thread.close();
    EXPECT_EQ(thread.setPriority(DQ_THREAD_PRIORITY_LOWEST), 0);
    EXPECT_EQ(thread.getPriority(), DQ_THREAD_PRIORITY_ERROR);
    gate.release.set();
    EXPECT_TRUE(thread.join(DQ_INFINITE));

    EXPECT_FALSE(thread.start(nullptr, nullptr)); // a failed start forgets the old thread
    EXPECT_EQ(thread.wait(0), DQ_WAIT_FAILED);
    EXPECT_EQ(thread.threadId(), 0u);
}

} // namespace
