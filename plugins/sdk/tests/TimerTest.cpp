// The toolkit timer over the host's run loop on a manual clock: start, stop, period changes,
// stale ticks, timers waiting for a loop, and loops released only after their timers left.

#include <gtest/gtest.h>

#include <functional>

#include "HostFixtures.h"
#include "sdk/vst/AudioEffect.h"
#include "sdk/vst/CPluginFactory.h"
#include "sdk/vst/CVSTGUITimer.h"
#include "sdk/vst/RunLoopRegistry.h"

namespace {

using namespace qb::test;
using namespace Kolvarden::Vst;
using qb::testhost::HostApplication;
using qb::testhost::ManualClock;
using qb::testhost::RunLoop;

using Target = TimerTarget;

// A host context offering a run loop on a manual clock.
struct Host {
    // loop is declared before app, so both exist by the time the body hands the loop to the
    // application.
    explicit Host(ManualClock& clock)
        : loop(make<RunLoop>(clock))
    {
        app->setRunLoop(loop.get());
    }
    // Makes the application drop its reference to the loop before the members are destroyed.
    ~Host() { app->setRunLoop(nullptr); }
    // Going through IHostApplication fixes which base the FUnknown pointer comes from, so offer
    // and withdraw are given the same one.
    FUnknown* context() { return static_cast<IHostApplication*>(app.get()); }
    IPtr<RunLoop> loop;
    IPtr<HostApplication> app = make<HostApplication>();
};

class TimerTest : public ::testing::Test {
protected:
    // The loop is on offer before the test body runs, so a timer started there registers at once
    // instead of waiting.
    void SetUp() override
    {
        ASSERT_TRUE(RunLoopRegistry::offer(host.context(), RunLoopRegistry::kFactoryContext));
    }
    // Runs after the body's local timers are destroyed, so a timer still counted here was really
    // left behind. The offer is withdrawn first, because the registry's own hold on the loop would
    // otherwise spoil the reference count.
    void TearDown() override
    {
        RunLoopRegistry::withdraw(host.context());
        EXPECT_EQ(RunLoopRegistry::offerCount(), 0);
        EXPECT_EQ(RunLoopRegistry::timerCount(), 0) << "a test left a timer running";
        EXPECT_EQ(CVSTGUITimer::runningCount(), 0);
        EXPECT_EQ(host.loop->timerCount(), 0);
        EXPECT_EQ(host.loop->releasesWhileRegistered(), 0);
        EXPECT_EQ(host.loop->refCount(), 2u) << "the host's own and the context's references only";
    }
    int advance(uint64 ms) { return host.loop->advance(clock, ms); }

    // Must stay declared before host, whose run loop is built on this clock.
    ManualClock clock;
    Host host { clock };
    Target target;
};

TEST_F(TimerTest, StartTicksAtThePeriodAndStopEndsIt)
{
    CVSTGUITimer timer(&target, 20);
    EXPECT_FALSE(timer.isRunning());
    ASSERT_TRUE(timer.start());
    EXPECT_TRUE(timer.isRunning());
    EXPECT_NE(timer.timerId(), 0u);
    advance(100);
    // 100 ms at a period of 20 ms makes five ticks.
    EXPECT_EQ(target.ticks, 5);
    EXPECT_EQ(target.lastSender, &timer);
    // Starting a running timer succeeds but adds no second registration, as the loop's count of 1
    // shows.
    EXPECT_TRUE(timer.start()) << "already running";
    EXPECT_EQ(host.loop->timerCount(), 1);
    EXPECT_TRUE(timer.stop());
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(timer.timerId(), 0u);
    advance(100);
    EXPECT_EQ(target.ticks, 5);
    EXPECT_FALSE(timer.stop()) << "not running";
}

TEST_F(TimerTest, SetPeriod)
{
    CVSTGUITimer timer(&target, 20);
    EXPECT_FALSE(timer.setPeriod(20)) << "unchanged";
    EXPECT_TRUE(timer.setPeriod(50));
    EXPECT_FALSE(timer.isRunning()) << "a stopped timer stays stopped";
    EXPECT_EQ(timer.getPeriod(), 50);
    ASSERT_TRUE(timer.start());
    uint32 firstId = timer.timerId();
    advance(100);
    // 100 ms at 50 ms gives two ticks. The next 100 ms at 25 ms add four, which makes the 6 below.
    EXPECT_EQ(target.ticks, 2);
    EXPECT_TRUE(timer.setPeriod(25));
    EXPECT_TRUE(timer.isRunning());
    EXPECT_NE(timer.timerId(), firstId) << "a restart is a new system timer";
    advance(100);
    EXPECT_EQ(target.ticks, 6);
    timer.stop();
}

TEST_F(TimerTest, ShortPeriodsRunAtThePlatformMinimum)
{
    CVSTGUITimer timer(&target, 0);
    ASSERT_TRUE(timer.start());
    advance(100);
    // Ten ticks in 100 ms mean that a period of 0 was raised to 10 ms.
    EXPECT_EQ(target.ticks, 10);
    timer.stop();
}

TEST_F(TimerTest, TickOfATimerStoppedInTheSamePassCallsNothing)
{
    Target second;
    CVSTGUITimer a(&target, 10);
    CVSTGUITimer b(&second, 10);
    ASSERT_TRUE(a.start() && b.start());
    // Both fall due together; the loop collected both ticks before a's handler stops b.
    target.onTick = [&] { b.stop(); };
    advance(10);
    EXPECT_EQ(target.ticks, 1);
    EXPECT_EQ(second.ticks, 0);
    // target belongs to the fixture and outlives b, so the callback that refers to b is cleared
    // before b goes.
    target.onTick = nullptr;
    a.stop();
}

TEST_F(TimerTest, TickOfARestartedTimerUsesOnlyTheNewRegistration)
{
    Target second;
    CVSTGUITimer a(&target, 10);
    CVSTGUITimer b(&second, 10);
    ASSERT_TRUE(a.start() && b.start());
    // After this b is running again under a new registration, so asking whether b is running would
    // not reveal the old tick. It has to be matched by registration.
    target.onTick = [&] {
        b.stop();
        b.start();
    };
    advance(10);
    EXPECT_EQ(second.ticks, 0) << "the old registration's tick is stale";
    target.onTick = nullptr;
    // A further 10 ms makes the new registration due, and b gets its first tick.
    advance(10);
    EXPECT_EQ(second.ticks, 1);
    a.stop();
    b.stop();
}

TEST_F(TimerTest, UnknownIdsAreIgnored)
{
    CVSTGUITimer timer(&target, 10);
    timer.start();
    // Only one timer is running, so an id 1000 higher belongs to none. Zero is what a stopped
    // timer reports, and it must not match either.
    CVSTGUITimer::timerProc(timer.timerId() + 1000);
    CVSTGUITimer::timerProc(0);
    EXPECT_EQ(target.ticks, 0);
    // Calling the procedure directly with a live id ticks at once, without the clock moving.
    CVSTGUITimer::timerProc(timer.timerId());
    EXPECT_EQ(target.ticks, 1);
    timer.stop();
}

TEST_F(TimerTest, TargetMayReleaseTheTimerWhileHandlingItsTick)
{
    auto* timer = new CVSTGUITimer(&target, 10);
    timer->start();
    // This drops the only reference, so the timer is destroyed inside its own tick. The code that
    // called the target must not touch the timer afterwards.
    target.onTick = [&] { timer->release(); };
    advance(10); // ASan sees any use after the release
    EXPECT_EQ(target.ticks, 1);
    target.onTick = nullptr;
    // Another 30 ms would bring three more ticks if the registration had outlived the timer.
    advance(30);
    EXPECT_EQ(target.ticks, 1) << "destruction stopped it";
}

TEST_F(TimerTest, DestructionStops)
{
    {
        CVSTGUITimer timer(&target, 10);
        // No stop() follows on purpose: leaving the scope has to remove the registration.
        timer.start();
    }
    advance(50);
    EXPECT_EQ(target.ticks, 0);
}

TEST_F(TimerTest, ARefusingLoopLeavesTheTimerStopped)
{
    host.loop->setRefuseTimers(true);
    CVSTGUITimer timer(&target, 10);
    // A loop that refuses makes start() fail, while having no loop at all lets it succeed and
    // wait. The failed attempt must leave nothing behind that blocks the later start.
    EXPECT_FALSE(timer.start());
    EXPECT_FALSE(timer.isRunning());
    host.loop->setRefuseTimers(false);
    EXPECT_TRUE(timer.start());
    timer.stop();
}

TEST(CBaseObjectTest, ReleaseDestroysWhenTheCountWasOne)
{
    // Reports its destruction through a reference, because the object itself cannot be asked once
    // it is gone.
    struct Counted : CBaseObject {
        explicit Counted(int& d)
            : destroyed(d)
        {
        }
        ~Counted() override { ++destroyed; }
        int& destroyed;
    };
    int destroyed = 0;
    auto* object = new Counted(destroyed);
    EXPECT_EQ(object->getNbReference(), 1);
    object->retain();
    object->release();
    EXPECT_EQ(destroyed, 0);
    object->release();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(CBaseObject().handleMessage(nullptr, kMsgTimer), kMessageUnknown);
}

// Loops that come and go: no loop offered by the fixture here.
class RunLoopRegistryTest : public ::testing::Test {
protected:
    // Nothing is withdrawn here: each test must have ended its own offers and timers. Two
    // references per loop mean that the registry and the plug-in objects have given theirs back.
    void TearDown() override
    {
        EXPECT_EQ(RunLoopRegistry::offerCount(), 0);
        EXPECT_EQ(RunLoopRegistry::timerCount(), 0);
        for (Host* h : { &first, &second }) {
            EXPECT_EQ(h->loop->timerCount(), 0);
            EXPECT_EQ(h->loop->releasesWhileRegistered(), 0)
                << "a loop was released with a registration in place";
            EXPECT_EQ(h->loop->refCount(), 2u);
        }
    }
    ManualClock clock;
    Host first { clock };
    Host second { clock };
    Target target;
};

TEST_F(RunLoopRegistryTest, TimerStartedBeforeAnyLoopTicksOnceTheFactoryContextGivesOne)
{
    CVSTGUITimer timer(&target, 20);
    ASSERT_TRUE(timer.start()) << "no loop yet: the timer waits";
    EXPECT_TRUE(timer.isRunning());
    EXPECT_EQ(RunLoopRegistry::waitingTimerCount(), 1);
    // Time passes on a loop that has not been offered, so the waiting timer must not tick.
    first.loop->advance(clock, 100);
    EXPECT_EQ(target.ticks, 0);

    PFactoryInfo info {};
    auto* factory = new CPluginFactory(info);
    EXPECT_EQ(factory->setHostContext(first.context()), kResultOk);
    EXPECT_EQ(RunLoopRegistry::waitingTimerCount(), 0);
    EXPECT_EQ(first.loop->timerCount(), 1);
    first.loop->advance(clock, 100);
    // Five ticks, not ten: the 100 ms spent waiting are not made up for.
    EXPECT_EQ(target.ticks, 5);

    // The factory goes: its loop is let go only after the timer left it.
    EXPECT_EQ(factory->release(), 0u);
    EXPECT_EQ(first.loop->timerCount(), 0);
    // The timer goes back to waiting instead of stopping, so a later loop could pick it up.
    EXPECT_EQ(RunLoopRegistry::waitingTimerCount(), 1);
    first.loop->advance(clock, 100);
    EXPECT_EQ(target.ticks, 5);
    timer.stop();
}

TEST_F(RunLoopRegistryTest, FactoryContextWithoutALoopIsNotKept)
{
    PFactoryInfo info {};
    auto* factory = new CPluginFactory(info);
    auto bare = make<HostApplication>();
    // An application without a run loop is turned down, and so is a null context. Neither leaves
    // an offer behind.
    EXPECT_EQ(factory->setHostContext(static_cast<IHostApplication*>(bare.get())), kNotImplemented);
    EXPECT_EQ(factory->setHostContext(nullptr), kNotImplemented);
    EXPECT_EQ(factory->setHostContext(first.context()), kResultOk);
    EXPECT_EQ(factory->setHostContext(second.context()), kResultOk) << "a new context replaces the old";
    // Two contexts were accepted, but the factory holds one offer at a time, so the first is
    // withdrawn when the second replaces it.
    EXPECT_EQ(RunLoopRegistry::offerCount(), 1);
    EXPECT_EQ(RunLoopRegistry::servingLoop(), static_cast<IRunLoop*>(second.loop.get()));
    factory->release();
}

TEST_F(RunLoopRegistryTest, InitializeContextFeedsTheRegistryAndTerminateWithdrawsIt)
{
    auto component = make<AudioEffect>();
    CVSTGUITimer timer(&target, 10);
    // Started before initialize() on purpose, so the component's context has to pick up a timer
    // that is already waiting.
    ASSERT_TRUE(timer.start());
    ASSERT_EQ(component->initialize(first.context()), kResultOk);
    EXPECT_EQ(first.loop->timerCount(), 1);
    first.loop->advance(clock, 30);
    EXPECT_EQ(target.ticks, 3);
    component->terminate();
    EXPECT_EQ(first.loop->timerCount(), 0);
    EXPECT_EQ(RunLoopRegistry::waitingTimerCount(), 1);
    timer.stop();
}

TEST_F(RunLoopRegistryTest, TimersMoveToTheNextLoopWhenTheirsGoes)
{
    auto a = make<AudioEffect>();
    auto b = make<AudioEffect>();
    ASSERT_EQ(a->initialize(first.context()), kResultOk);
    ASSERT_EQ(b->initialize(second.context()), kResultOk);
    CVSTGUITimer timer(&target, 10);
    timer.start();
    EXPECT_EQ(first.loop->timerCount(), 1) << "the earliest offer of the best kind serves";
    // Ends the offer that serves the timer while another is still there, so the timer moves over
    // without waiting and without a new start().
    a->terminate();
    EXPECT_EQ(first.loop->timerCount(), 0);
    EXPECT_EQ(second.loop->timerCount(), 1);
    second.loop->advance(clock, 20);
    EXPECT_EQ(target.ticks, 2);
    timer.stop();
    b->terminate();
}

TEST_F(RunLoopRegistryTest, TheFactoryLoopServesBeforeInitializeLoops)
{
    auto component = make<AudioEffect>();
    component->initialize(first.context());
    PFactoryInfo info {};
    auto* factory = new CPluginFactory(info);
    // This offer is the later one and still serves: the kind of context counts before the order of
    // the offers.
    factory->setHostContext(second.context());
    CVSTGUITimer timer(&target, 10);
    timer.start();
    EXPECT_EQ(second.loop->timerCount(), 1);
    EXPECT_EQ(first.loop->timerCount(), 0);
    timer.stop();
    factory->release();
    component->terminate();
}

TEST_F(RunLoopRegistryTest, ALoopOfferedTwiceStaysUntilItsLastOfferGoes)
{
    auto a = make<AudioEffect>();
    auto b = make<AudioEffect>();
    a->initialize(first.context());
    // Both components offer the same loop, and each offer counts by itself. Ending one must not
    // take the timer off a loop that the other still provides.
    b->initialize(first.context());
    CVSTGUITimer timer(&target, 10);
    timer.start();
    a->terminate();
    EXPECT_EQ(first.loop->timerCount(), 1) << "still offered by the other component";
    b->terminate();
    // With the last offer gone the timer leaves the loop, although nobody has stopped it yet.
    EXPECT_EQ(first.loop->timerCount(), 0);
    timer.stop();
}

TEST_F(RunLoopRegistryTest, ClearWithdrawsEverythingAsModuleUnloadDoes)
{
    auto component = make<AudioEffect>();
    component->initialize(first.context());
    CVSTGUITimer timer(&target, 10);
    timer.start();
    // Clears the offers while a component is still initialized and a timer still runs, so both
    // must cope with the registry having let go first.
    RunLoopRegistry::clear();
    EXPECT_EQ(first.loop->timerCount(), 0);
    EXPECT_TRUE(timer.stop()) << "the timer itself still knows it ran";
    component->terminate(); // its offer is already gone; nothing happens twice
}

} // namespace
