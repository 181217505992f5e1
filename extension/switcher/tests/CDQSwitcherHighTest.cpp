// The host side of the device hand-over against another process holding the device (the switch
// peer, which is itself a host side): asking with the device free, held, held by a process that
// died, and giving it back.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "extension/switcher/CDQSwitcherHigh.h"
#include "osal/CDQEvent.h"
#include "switchpeer/testsupport/SwitchPeer.h"

namespace {

using qb::test::SwitchPeer;

// Whether the request event is set now (taking it, as the application's switcher would).
bool requestStanding()
{
    CDQEvent request;
    EXPECT_TRUE(request.create(kSwitchRequestEventName, false));
    return request.wait(0) == DQ_WAIT_OBJECT_0;
}

class SwitcherHigh : public testing::Test {
protected:
    // A peer that holds the device when this returns.
    void startHolder(SwitchPeer& peer)
    {
        std::string error;
        ASSERT_TRUE(peer.start(error)) << error;
        const auto got = peer.acquire(0);
        ASSERT_TRUE(got && got->owned);
    }
    // The peer's own try for the device, without waiting.
    bool peerTakes(SwitchPeer& peer)
    {
        const auto got = peer.acquire(0);
        return got && got->owned;
    }
};

TEST_F(SwitcherHigh, TakesAFreeDeviceAtOnceAndLeavesNoRequest)
{
    CDQSwitcherHigh switcher;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(switcher.acquire(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(kSwitchHostWaitMs));
    EXPECT_TRUE(switcher.owned());
    EXPECT_EQ(switcher.lastWaitResult(), DQ_WAIT_OBJECT_0);
    EXPECT_FALSE(requestStanding()) << "nobody consumed it, so the owner withdrew it";
    EXPECT_EQ(switcher.acquire(), 0) << "a second ask keeps the one ownership";
}

TEST_F(SwitcherHigh, HeldDeviceRefusedAfterTheWaitWithTheRequestLeftStanding)
{
    SwitchPeer holder;
    startHolder(holder);
    {
        CDQSwitcherHigh switcher;
        EXPECT_EQ(switcher.acquire(300), 1);
        EXPECT_FALSE(switcher.owned());
        EXPECT_EQ(switcher.lastWaitResult(), DQ_WAIT_TIMEOUT);
        EXPECT_TRUE(requestStanding()) << "the application still sees the request";
    }
    EXPECT_TRUE(holder.owned()) << "destroying a refused switcher releases nothing";
}

TEST_F(SwitcherHigh, StandingRequestIsTakenUpOnceTheHolderLetsGo)
{
    SwitchPeer holder;
    startHolder(holder);
    CDQSwitcherHigh switcher;
    ASSERT_EQ(switcher.acquire(0), 1);
    EXPECT_EQ(switcher.retry(), 1);
    ASSERT_TRUE(holder.release());
    EXPECT_EQ(switcher.retry(), 0);
    EXPECT_TRUE(switcher.owned());
    EXPECT_FALSE(requestStanding());
}

TEST_F(SwitcherHigh, GivesTheDeviceBackWhenDestroyed)
{
    SwitchPeer other;
    std::string error;
    ASSERT_TRUE(other.start(error)) << error;
    auto switcher = std::make_unique<CDQSwitcherHigh>();
    ASSERT_EQ(switcher->acquire(), 0);
    EXPECT_FALSE(peerTakes(other));
    switcher.reset();
    EXPECT_TRUE(peerTakes(other));
    ASSERT_TRUE(other.release());

    // A second set-up makes a second switcher on the same named objects.
    CDQSwitcherHigh again;
    EXPECT_EQ(again.acquire(), 0);
    EXPECT_EQ(again.lastWaitResult(), DQ_WAIT_OBJECT_0) << "released, not abandoned";
}

TEST_F(SwitcherHigh, DeviceOfADeadOwnerIsTakenAndReleasedAgain)
{
    SwitchPeer killed;
    startHolder(killed);
    {
        // Its handles keep the named objects alive across the holder's death.
        CDQSwitcherHigh switcher;
        killed.kill();
        EXPECT_EQ(switcher.acquire(), 0);
        EXPECT_EQ(switcher.lastWaitResult(), DQ_WAIT_ABANDONED);
        EXPECT_TRUE(switcher.owned());
    }
    SwitchPeer next;
    std::string error;
    ASSERT_TRUE(next.start(error)) << error;
    const auto got = next.acquire(0);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->owned) << "the abandoned mutex went back when the switcher ended";
    EXPECT_EQ(got->code, DQ_WAIT_OBJECT_0);
}

} // namespace
