// A host thread offering and withdrawing its run loop through the factory while the GUI
// thread starts, stops and ticks timers.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

// A scanner thread offers hostA to the factory and withdraws it 300 times while the test's own
// thread starts, ticks and stops timers. hostB reaches the component before the scanner starts and
// is given up only after the join, so two sources of run loops overlap. Once both threads are
// finished, no offer, timer or registration may be left behind.
TEST(TimerThreadsTest, FactoryContextChangesOnAnotherThreadWhileTimersRun)
{
    ManualClock clock;
    auto loopA = make<RunLoop>(clock);
    auto loopB = make<RunLoop>(clock);
    auto hostA = make<HostApplication>();
    auto hostB = make<HostApplication>();
    hostA->setRunLoop(loopA.get());
    hostB->setRunLoop(loopB.get());
    PFactoryInfo info {};
    auto* factory = new CPluginFactory(info);
    auto component = make<AudioEffect>();
    ASSERT_EQ(component->initialize(static_cast<IHostApplication*>(hostB.get())), kResultOk);

    std::atomic<bool> done { false };
    std::thread scanner([&] {
        for (int i = 0; i < 300; ++i) {
            factory->setHostContext(static_cast<IHostApplication*>(hostA.get()));
            factory->setHostContext(nullptr);
        }
        done = true;
    });
    TimerTarget target;
    CVSTGUITimer steady(&target, 10);
    steady.start();
    // Runs at least 50 rounds and goes on until the scanner sets done, so timers keep coming and
    // going during the context changes.
    for (int i = 0; !done || i < 50; ++i) {
        CVSTGUITimer brief(&target, 10);
        brief.start();
        loopA->advance(clock, 10);
        // Both loops were made with the same clock, which the line above has already moved by one
        // timer interval.
        loopB->runDue();
        brief.stop();
    }
    // The join comes before the teardown, because the scanner still uses factory and hostA.
    scanner.join();
    steady.stop();
    component->terminate();
    factory->release();
    EXPECT_GT(target.ticks, 0);
    EXPECT_EQ(RunLoopRegistry::offerCount(), 0);
    EXPECT_EQ(RunLoopRegistry::timerCount(), 0);
    EXPECT_EQ(loopA->timerCount() + loopB->timerCount(), 0);
    EXPECT_EQ(loopA->releasesWhileRegistered() + loopB->releasesWhileRegistered(), 0);
    hostA->setRunLoop(nullptr);
    hostB->setRunLoop(nullptr);
}

} // namespace
