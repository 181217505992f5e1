// The device switcher against the host side in another process (qb318-switchpeer): hand-over
// and return, stopping in each state, a host side killed while it holds the device, and the
// withdrawn request.
#include "osal/CDQEvent.h"
#include "osal/CDQSwitcherLow.h"
#include "osal/CMySwitchHandler.h"

#include "support/KobjFolder.h"
#include "switchpeer/testsupport/SwitchPeer.h"
#include "testsupport/Wait.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using qb::test::SwitchPeer;
using qb::test::waitUntil;

// Runs the switcher inside the test and the host side as a separate process, then compares what
// the handler was told with the expected sequence. TracingHandler writes the name of each call,
// and recordCode each callback code, into one Trace that the test reads while the switcher runs.
// Tests wait for a known sequence before the next step, since the two sides proceed on their own.
// After stop() they compare without waiting, so everything must have been recorded by the time it
// returns.
constexpr int kDeadlineMs = 20000; // generous: a loaded machine, sanitizers

// Every handler call and callback code, in order.
class Trace {
public:
    void add(std::string entry)
    {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> entries()
    {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    std::vector<int> codes()
    {
        // Callback codes are the entries of one character, so "2" becomes 2 while "onAcquired" is
        // passed over. A code of two digits would be passed over too.
        std::vector<int> codes;
        for (const std::string& e : entries())
            if (e.size() == 1)
                codes.push_back(e[0] - '0');
        return codes;
    }
    long count(const std::string& entry)
    {
        // Counts in a copy. The lock is taken inside entries(), and taking it here as well would
        // lock a non-recursive mutex twice.
        const std::vector<std::string> all = entries();
        return std::count(all.begin(), all.end(), entry);
    }
    bool waitForCodes(const std::vector<int>& expected)
    {
        // Compares the whole list, not its beginning. Expect only a sequence at which the switcher
        // comes to rest: once it has gone on from { 2 } to { 2, 3 }, waiting for { 2 } runs into
        // the deadline.
        return waitUntil([&] { return codes() == expected; }, kDeadlineMs);
    }

private:
    std::mutex mutex_;
    std::vector<std::string> entries_;
};

// The callback is a plain function without a context for the trace, so it reaches the current
// test's trace through this pointer. It is valid from SetUp to TearDown.
Trace* g_trace = nullptr;

void recordCode(int code, QObject*)
{
    g_trace->add(std::to_string(code));
}

// The application's handler with every call traced before it runs.
class TracingHandler final : public CMySwitchHandler {
public:
    TracingHandler()
        : CMySwitchHandler(&recordCode, nullptr)
    {
    }
    void onStopRequested() override
    {
        // Recorded before the call is passed on, so the name stands ahead of any code the base
        // class reports from within it.
        g_trace->add("onStopRequested");
        CMySwitchHandler::onStopRequested();
    }
    void beforeAcquire() override
    {
        g_trace->add("beforeAcquire");
        CMySwitchHandler::beforeAcquire();
    }
    void onAcquired() override
    {
        g_trace->add("onAcquired");
        CMySwitchHandler::onAcquired();
    }
    void onRequested() override
    {
        g_trace->add("onRequested");
        CMySwitchHandler::onRequested();
    }
    void afterRelease() override
    {
        g_trace->add("afterRelease");
        CMySwitchHandler::afterRelease();
    }
};

class Switcher : public KobjFolder {
protected:
    void SetUp() override
    {
        KobjFolder::SetUp();
        g_trace = &trace_;
    }
    void TearDown() override
    {
        // The switcher goes first: its handler may record until it has ended, and would otherwise
        // use a null trace.
        switcher_.reset();
        g_trace = nullptr;
        KobjFolder::TearDown();
    }

    void startApplication()
    {
        switcher_ = std::make_unique<CDQSwitcherLow>();
        ASSERT_TRUE(switcher_->start(new TracingHandler));
    }
    std::unique_ptr<SwitchPeer> startPeer()
    {
        auto peer = std::make_unique<SwitchPeer>();
        std::string error;
        EXPECT_TRUE(peer->start(error)) << error;
        return peer;
    }
    // The host side takes the device within its own time limit.
    void expectHostTakesDevice(SwitchPeer& peer)
    {
        const auto got = peer.acquire(kSwitchHostWaitMs);
        // An empty result means the peer did not answer at all. A peer that answered without
        // getting the device shows in owned and code instead.
        ASSERT_TRUE(got.has_value()) << "no answer from the peer";
        EXPECT_TRUE(got->owned) << "wait result " << got->code << " after " << got->elapsedMs << " ms";
        // A plain success rather than DQ_WAIT_ABANDONED, so the previous owner, if there was one,
        // released the device properly.
        EXPECT_EQ(got->code, DQ_WAIT_OBJECT_0);
        RecordProperty("handOverMs", got->elapsedMs);
    }

    Trace trace_;
    std::unique_ptr<CDQSwitcherLow> switcher_;
};

TEST_F(Switcher, HandsTheDeviceToTheHostAndTakesItBackWhenTheHostEnds)
{
    // Begins before the switcher starts, so the exact comparison at the end covers its output for
    // the whole run, stop included.
    testing::internal::CaptureStderr();
    startApplication();
    ASSERT_TRUE(trace_.waitForCodes({ 2 }));

    auto peer = startPeer();
    expectHostTakesDevice(*peer);
    EXPECT_TRUE(trace_.waitForCodes({ 2, 3, 4 }));

    EXPECT_TRUE(peer->quit());
    EXPECT_TRUE(trace_.waitForCodes({ 2, 3, 4, 2 }));

    switcher_->stop();
    EXPECT_EQ(trace_.codes(), (std::vector<int> { 2, 3, 4, 2, 3 }));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "will set.\ndid set.\nwill set.\ndid set.\n");
}

TEST_F(Switcher, StopWhileWaitingForTheDeviceEndsWithoutAcquiring)
{
    auto peer = startPeer();
    expectHostTakesDevice(*peer); // nobody else there: at once
    startApplication();
    // The peer holds the device and the switcher has got as far as asking for it, so the stop
    // arrives while it cannot acquire.
    ASSERT_TRUE(waitUntil([&] { return trace_.count("beforeAcquire") == 1; }, kDeadlineMs));

    switcher_->stop();
    EXPECT_EQ(trace_.entries(), (std::vector<std::string> { "beforeAcquire", "onStopRequested" }));
    EXPECT_TRUE(peer->owned());
}

TEST_F(Switcher, StopWhileOwningHandsOverOnceAndFreesTheDevice)
{
    startApplication();
    ASSERT_TRUE(trace_.waitForCodes({ 2 }));

    switcher_->stop();
    EXPECT_EQ(trace_.count("onRequested"), 1);
    // Stopping gives up the device without the step that follows a hand-over to a host, and so
    // code 4 is absent from the list too.
    EXPECT_EQ(trace_.count("afterRelease"), 0);
    EXPECT_EQ(trace_.codes(), (std::vector<int> { 2, 3 }));

    // Released, not abandoned: the next owner gets a plain success without waiting.
    auto peer = startPeer();
    // With a time limit of 0 the device must already be free when stop() has returned.
    const auto got = peer->acquire(0);
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(got->owned);
    EXPECT_EQ(got->code, DQ_WAIT_OBJECT_0);
}

TEST_F(Switcher, SurvivesAHostKilledWhileHoldingTheDevice)
{
    auto killed = startPeer();
    // The host takes the device before the application starts, so the kill surely hits an owner.
    expectHostTakesDevice(*killed);
    startApplication();
    ASSERT_TRUE(waitUntil([&] { return trace_.count("beforeAcquire") == 1; }, kDeadlineMs));

    killed->kill();
    ASSERT_TRUE(trace_.waitForCodes({ 2 })); // the abandoned mutex is owned

    // Owned once only: one hand-over really frees it for the next host.
    auto next = startPeer();
    expectHostTakesDevice(*next);
    EXPECT_TRUE(trace_.waitForCodes({ 2, 3, 4 }));
    EXPECT_TRUE(next->quit());
    EXPECT_TRUE(trace_.waitForCodes({ 2, 3, 4, 2 }));
}

TEST_F(Switcher, HostWithdrawsItsRequestOnceItOwnsTheDevice)
{
    CDQEvent request; // keeps the event alive across the peer's run
    ASSERT_TRUE(request.create(kSwitchRequestEventName, false));
    auto peer = startPeer();
    // No application runs that could use up the request, so one left behind by the peer would
    // still be set and end the wait below.
    expectHostTakesDevice(*peer);
    EXPECT_TRUE(peer->quit());
    // An application started now sees no stale request.
    EXPECT_EQ(request.wait(0), DQ_WAIT_TIMEOUT);
}

TEST_F(Switcher, WithoutAHandlerNothingRunsAndStopReturns)
{
    CDQSwitcherLow switcher;
    EXPECT_FALSE(switcher.start(nullptr));
    // Stopping must return although nothing was started, and again when repeated.
    switcher.stop();
    switcher.stop();
}

TEST_F(Switcher, ASecondStartLeavesTheRunningSwitcherAlone)
{
    startApplication();
    ASSERT_TRUE(trace_.waitForCodes({ 2 }));
    // Both handlers would record into the same trace, so the exact list { 2, 3 } at the end also
    // shows that the refused one reported nothing.
    EXPECT_FALSE(switcher_->start(new TracingHandler));
    switcher_->stop();
    EXPECT_EQ(trace_.codes(), (std::vector<int> { 2, 3 }));
}

} // namespace
