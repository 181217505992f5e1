/*
 * Checks the simulated device's memory from two sides: the values it keeps and the texts and
 * images it turns them into. Tests change a DeviceMemory through write or insertEffect and compare
 * read, changesSince or whole snapshots with what the rules should leave. The image tests pass
 * hexText through parseHexImage. The last two drive the effect slots, first with a long
 * pseudo-random run that must stay valid, then with layouts that write and load have to refuse.
 */
#include "devsim/DeviceMemory.h"

#include "memapi/model/ParamTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using namespace qb;
using namespace qb::devsim;

TEST(DeviceMemory, HostWritesClampAndReturnWhatWasStored)
{
    DeviceMemory m;
    std::int32_t v = 130;
    // write takes v by reference and puts the stored value back, so 130 comes back as 127.
    ASSERT_TRUE(m.write(mem::ChSendMixBus1Level, 0, 0, v, false));
    EXPECT_EQ(v, 127);
    EXPECT_EQ(m.read(mem::ChSendMixBus1Level, 0), 127);
    v = 1;
    EXPECT_FALSE(m.write(mem::ChSendMixBus1Level, 4, 0, v, false));
    EXPECT_FALSE(m.write(163, 0, 0, v, false));
}

TEST(DeviceMemory, AWriteToAllInstancesReachesEveryInstanceOfTheGroup)
{
    DeviceMemory m;
    std::int32_t v = 33;
    ASSERT_TRUE(m.write(mem::ChSendMixBus1Level, kAllInstances, 0, v, false));
    for (std::uint16_t c = 0; c < 4; ++c)
        EXPECT_EQ(m.read(mem::ChSendMixBus1Level, c), 33) << c;
    const ImageBytes before = m.snapshot();
    v = 2;
    EXPECT_FALSE(m.write(mem::SysFsCode, kAllInstances, 0, v, false)) << "a parameter outside a group";
    EXPECT_EQ(m.snapshot(), before);
}

TEST(DeviceMemory, ChangesListWhatTheRulesMovedInDumpOrder)
{
    DeviceMemory m;
    const ImageBytes before = m.snapshot();
    // insertEffect returns 0 on success; the slot number 1 it stored turns up as the first change
    // below.
    ASSERT_EQ(m.insertEffect(mem::EffectKindChannelStrip, 2, 0), 0);
    const auto changes = m.changesSince(before);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes[0].address, mem::ChFxInsPrePatch);
    EXPECT_EQ(changes[0].channel, 2);
    EXPECT_EQ(changes[0].value, 1);

    // A second snapshot keeps the insert out of the list, so what it holds comes from pairing
    // channel 2, which also sets channel 3 and a stereo link.
    const ImageBytes paired = m.snapshot();
    std::int32_t one = 1;
    ASSERT_TRUE(m.write(mem::ChPairOnf, 2, 0, one, false));
    const auto pairing = m.changesSince(paired);
    const auto has = [&](std::uint16_t address, std::uint16_t channel) {
        return std::any_of(pairing.begin(), pairing.end(),
            [&](const ParamChange& c) { return c.address == address && c.channel == channel; });
    };
    EXPECT_TRUE(has(mem::ChPairOnf, 2));
    EXPECT_TRUE(has(mem::ChPairOnf, 3));
    EXPECT_TRUE(has(mem::FxStereoLinkOnf, 0));
}

TEST(DeviceMemory, HexTextLoadsBackToTheSameImage)
{
    DeviceMemory m;
    std::int32_t v = 5;
    // One value is moved off its default, so a parser that merely returned the defaults would
    // fail.
    m.write(mem::FxRevTime, 0, 0, v, false);
    std::string error;
    const auto image = parseHexImage("# saved by a test\n" + m.hexText(), error);
    ASSERT_TRUE(image.has_value()) << error;
    EXPECT_EQ(*image, m.snapshot());
}

TEST(DeviceMemory, HexTextErrorsSayWhatIsWrong)
{
    std::string error;
    EXPECT_FALSE(parseHexImage("0000: 00 01\n", error).has_value());
    EXPECT_NE(error.find("2 bytes"), std::string::npos) << error;
    EXPECT_FALSE(parseHexImage("00 zz\n", error).has_value());
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    DeviceMemory m;
    EXPECT_FALSE(parseHexImage(m.hexText() + "00\n", error).has_value());
}

TEST(DeviceMemory, ListingNamesEveryInstance)
{
    DeviceMemory m;
    const std::string text = m.listing();
    EXPECT_NE(text.find(" 10 ChSendMixBus1Level[3] = 103\n"), std::string::npos);
    // The 8 leading values and 248 zeros make up 256 elements; the listing folds the zero tail
    // into a count.
    EXPECT_NE(
        text.find(" 65 MorphSystemName[0] = 48,49,32,66,97,115,105,99 (+248 zero)\n"), std::string::npos);
    EXPECT_NE(text.find("162 ChGtrFxInsPostPatch[3] = 0\n"), std::string::npos);
}

// The state of the demo image: channels 1-2 paired with a stereo channel strip, the room
// reverb, the LEAD amp after channel 4, and a few levels.
void buildDemoState(DeviceMemory& m)
{
    ASSERT_EQ(m.insertEffect(mem::EffectKindChannelStrip, 0, 0), 0);
    std::int32_t v = 1;
    // Pairing after the insert lets the pairing rule act on the strip already there. A failed
    // ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(m.write(mem::ChPairOnf, 0, 0, v, false));
    ASSERT_EQ(m.insertEffect(mem::EffectKindGuitar, 3, 1), 0);
    for (const auto& [address, channel, value] : std::initializer_list<std::array<int, 3>> {
             { mem::FxRevType, 0, 1 }, { mem::GtrFxType, 0, 2 }, { mem::ChSendMixBus1Level, 2, 90 },
             { mem::FxMorphValue, 0, 20 }, { mem::ChSendMixBus1Pan, 3, 8 } }) {
        v = value;
        ASSERT_TRUE(m.write(std::uint16_t(address), std::uint16_t(channel), 0, v, false));
    }
}

// The demo image in testdata is what a person and the end-to-end tests start the device from.
// QB318_DEVSIM_WRITE_DEMO=1 writes it afresh from buildDemoState.
TEST(DeviceMemory, DemoImageHoldsItsDocumentedState)
{
    const char* dir = std::getenv("QB318_DEVSIM_TESTDATA");
    // Must stop the test on null, because building a std::string from a null pointer is undefined.
    ASSERT_NE(dir, nullptr);
    const std::string path = std::string(dir) + "/demo-image.hex";
    // Only the presence of the variable is tested, so the value 0 would rewrite the file as well.
    if (std::getenv("QB318_DEVSIM_WRITE_DEMO")) {
        DeviceMemory demo;
        buildDemoState(demo);
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before it is read below.
        std::ofstream(path)
            << "# Demo memory of the simulated QB318 (qb318-devsim --image).\n"
               "# Channels 1-2 paired with a stereo channel strip, room reverb, LEAD amp on channel 4.\n"
            << demo.hexText();
    }
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    const auto image = parseHexImage(text.str(), error);
    ASSERT_TRUE(image.has_value()) << error;
    DeviceMemory m;
    m.load(*image);
    EXPECT_EQ(m.read(mem::ChPairOnf, 0), 1);
    EXPECT_EQ(m.read(mem::ChPairOnf, 1), 1);
    EXPECT_EQ(m.read(mem::ChFxInsPrePatch, 0), 1);
    EXPECT_EQ(m.read(mem::FxStereoLinkOnf, 1), 1);
    EXPECT_EQ(m.read(mem::FxRevType, 0), 1);
    EXPECT_EQ(m.read(mem::ChGtrFxInsPostPatch, 3), 1);
    EXPECT_EQ(m.read(mem::GtrFxType, 0), 2);
    EXPECT_EQ(m.read(mem::ChSendMixBus1Level, 2), 90);
}

} // namespace

namespace {

// Whatever the device's own operations do, the layout stays one the guard accepts; otherwise
// the guard would refuse states the server's image reaches too.
TEST(EffectSlotGuard, AcceptsEveryLayoutTheDeviceReaches)
{
    DeviceMemory m;
    // A fixed seed repeats the same steps in each run, so a reported step number can be replayed.
    std::uint32_t seed = 12345;
    const auto next = [&](std::uint32_t n) {
        // Unsigned arithmetic wraps at 2^32 by definition. The upper 16 bits are used because the
        // low bits of such a generator repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 16) % n;
    };
    for (int step = 0; step < 3000; ++step) {
        const auto channel = static_cast<std::uint16_t>(next(4));
        std::int32_t v = 0;
        switch (next(6)) {
        case 0:
        case 1:
            // The result is left unchecked: a refused insert is a fair step too, as long as the
            // layout stays valid.
            m.insertEffect(static_cast<int>(next(2)), channel, static_cast<std::uint8_t>(next(2)));
            break;
        case 2:
            m.removeEffect(static_cast<int>(next(2)), channel);
            break;
        case 3:
            v = static_cast<std::int32_t>(next(2));
            ASSERT_TRUE(m.write(mem::ChPairOnf, channel, 0, v, false));
            break;
        case 4:
            v = next(8) == 0 ? static_cast<std::int32_t>(4 + next(2)) : static_cast<std::int32_t>(next(4));
            ASSERT_TRUE(m.write(mem::SysFsCode, 0, 0, v, false));
            break;
        default:
            v = static_cast<std::int32_t>(next(2));
            ASSERT_TRUE(m.write(mem::FxStereoLinkOnf, channel, 0, v, false));
            break;
        }
        // Checked inside the loop so that the message names the first step that broke the layout.
        ASSERT_TRUE(m.effectSlotsValid()) << "after step " << step;
    }
}

TEST(EffectSlotGuard, RefusesInsertParametersNoEffectOperationWouldWrite)
{
    DeviceMemory m;
    std::int32_t v = 3; // slot 3 with slots 1 and 2 free
    EXPECT_FALSE(m.write(mem::ChFxInsPrePatch, 0, 0, v, false));
    EXPECT_EQ(m.read(mem::ChFxInsPrePatch, 0), 0);
    v = 1;
    EXPECT_TRUE(m.write(mem::ChFxInsPrePatch, 0, 0, v, false)); // what an insert writes
    DeviceMemory other;
    std::int32_t pair = 1;
    ASSERT_TRUE(other.write(mem::ChPairOnf, 2, 0, pair, false));
    // The bad layout is made in a copied image, past the checks of write: the distance of place
    // from the start of the model's bytes gives the index of the byte to change.
    ImageBytes broken = other.snapshot();
    int status = 0;
    const std::uint8_t* place
        = other.model().locate(*mem::paramDescriptor(mem::ChFxInsPostPatch), 3, 0, status);
    ASSERT_NE(place, nullptr);
    broken[static_cast<std::size_t>(place - other.model().bytes().data())]
        = 4; // the odd channel of a pair alone in the last slot
    EXPECT_FALSE(m.load(broken));
    EXPECT_EQ(m.read(mem::ChFxInsPrePatch, 0), 1);
}

} // namespace
