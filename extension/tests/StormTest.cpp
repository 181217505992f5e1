// The device's changes arrive on the memory server's threads while the host rebuilds the panes on
// its own: a storm of them during pane rebuilds, sample-rate changes and a hardware-setup window
// that opens and closes. Built for the TSan run, where any unguarded access between the two
// sides fails it; in the other builds it checks that the values still end where the device has
// them.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "ExtensionFixture.h"
#include "ExtensionViews.h"
#include "devsim/testsupport/DevsimProcess.h"

namespace {

using namespace qb::testhost;
using qb::test::ExtensionFixture;

// Values of every kind the panes and the window show: per channel, head amp, bus, reverb. In a
// command %u is a channel, %h a head amp, %v an on/off and %l a level.
const char* const kStormCommands[] = {
    "set ChPhaseOnf %u %v",
    "set ChSendFxBusLevel %u %l",
    "set HaP48VOnf %h %v",
    "set FxRevTime 0 %l",
    "set FxRevBus1Level 0 %l",
    "set ChHpfFreq %u %v",
};

std::string stormLine(const char* pattern, unsigned n)
{
    std::string line;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] != '%' || !p[1]) {
            line += *p;
            continue;
        }
        ++p;
        line += std::to_string(*p == 'u' ? n % 4 : *p == 'h' ? n % 2 : *p == 'v' ? (n / 7) % 2 : n % 60);
    }
    return line;
}

TEST(DeviceChangeStorm, DuringPaneRebuildsLeavesThePanesOnTheDevicesValues)
{
    ExtensionFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.start(error)) << error;
    ASSERT_TRUE(fixture.waitForDeviceOpen());

    std::atomic<bool> stop { false };
    std::atomic<bool> ended { false };
    std::atomic<int> sent { 0 };
    std::string stormError;
    std::thread storm([&] {
        qb::test::DevsimControl control;
        if (control.connect(fixture.device()->controlPath(), qb::test::kSlowMs, stormError)) {
            for (unsigned n = 0; !stop.load(); ++n) {
                const std::string line = stormLine(kStormCommands[n % std::size(kStormCommands)], n);
                if (!control.command(line, stormError)) {
                    stormError = line + ": " + stormError;
                    break;
                }
                sent.fetch_add(1);
            }
        }
        ended.store(true);
    });
    // On a loaded machine the storm's first command can come after all the rebuilds: start
    // them once it blows, and end it only once it has sent more than a few.
    EXPECT_TRUE(fixture.pumpUntil([&] { return sent.load() > 0 || ended.load(); }));

    // The host's side: the mixer announced again, a channel gone and back, the rate to a high
    // one and back (the panes rebuilt each time), the hardware-setup window opened and closed.
    for (int round = 0; round < 12; ++round) {
        fixture.host().announceChannels();
        fixture.pump();
        if (round % 3 == 1) {
            HostChannel* input = fixture.input(0);
            const int built = input->panesBuilt();
            EXPECT_TRUE(fixture.control(round % 2 ? "rate 192000" : "rate 48000"));
            EXPECT_TRUE(fixture.pumpUntil([&] { return input->panesBuilt() > built; })) << round;
        }
        if (round % 4 == 2) {
            SkinWindow* window = qb::test::openHardwareSetup(fixture);
            EXPECT_NE(window, nullptr) << round;
            fixture.pump();
            fixture.host().skin().closeAll();
        }
        fixture.host().pumpIdle(3);
    }
    EXPECT_TRUE(fixture.pumpUntil([&] { return sent.load() > 12 || ended.load(); }));
    stop.store(true);
    storm.join();
    EXPECT_EQ(stormError, "");
    EXPECT_GT(sent.load(), 12);

    // Once the storm is over, the panes come to the device's last values.
    ASSERT_TRUE(fixture.control("set ChPhaseOnf 1 1"));
    ASSERT_TRUE(fixture.control("set ChSendFxBusLevel 1 33"));
    HostValue* phase = qb::test::paneValue(fixture.input(1), "phaseInvert");
    HostValue* send = qb::test::paneValue(fixture.input(1), "reverbSend");
    ASSERT_NE(phase, nullptr);
    ASSERT_NE(send, nullptr);
    EXPECT_TRUE(fixture.pumpUntil([&] { return phase->getValue() == 1 && send->getValue() == 33; }));
}

} // namespace
