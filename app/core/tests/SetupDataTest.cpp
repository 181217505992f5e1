// The setup data: which setters announce what, the channel-effect state, the writes it makes
// to the device, the fixed channel layout, and what it holds when the server is missing.
#include "app/testsupport/SceneFixture.h"

#include "app/core/SetupData.h"
#include "app/testsupport/QtPrinters.h"
#include "memapi/model/ParamAddress.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace qb::app;
using namespace qb::test;

// The rate and the view type are compared with the present value: 0 is what they start with and
// stays silent, the first 3 signals, the second 3 does not. The knob mode is set to 0 twice and
// signals both times, which code that reapplies a mode can rely on.
TEST(SetupDataTest, ChangeOnlySettersAnnounceChangesAndModeSettersAlways)
{
    SceneFixture fixture;
    SetupData& setup = fixture.setup();
    QSignalSpy rate(&setup, &SetupData::samplingFrequencyChanged);
    QSignalSpy view(&setup, &SetupData::viewTypeChanged);
    QSignalSpy knob(&setup, &SetupData::knobMouseControlChanged);
    QSignalSpy slider(&setup, &SetupData::sliderMouseControlChanged);

    setup.setSamplingFrequency(0);
    setup.setSamplingFrequency(3);
    setup.setSamplingFrequency(3);
    setup.setViewType(0);
    setup.setViewType(2);
    setup.setKnobMouseControl(0);
    setup.setKnobMouseControl(0);
    setup.setSliderMouseControl(1);

    // Asserted, not only expected, because the next line reads the first recorded signal and there
    // must be one.
    ASSERT_EQ(rate.count(), 1);
    EXPECT_EQ(rate[0][0].toInt(), 3);
    ASSERT_EQ(view.count(), 1);
    EXPECT_EQ(view[0][0].toInt(), 2);
    EXPECT_EQ(knob.count(), 2);
    EXPECT_EQ(slider.count(), 1);
    EXPECT_EQ(setup.samplingFrequency(), 3);
    EXPECT_EQ(setup.sliderMouseControl(), 1);
}

// The device has one mix: an output index of 1 would repoint the meters and every mix control
// at unrelated parameters, so only index 0 is an output.
TEST(SetupDataTest, OutputChannelsOutsideTheDevicesMixesChangeNothing)
{
    SceneFixture fixture;
    SetupData& setup = fixture.setup();
    QSignalSpy changed(&setup, &SetupData::outputChannelChanged);
    fixture.clearCalls();

    // The closing 0 is a valid index but already the current one, so it has to be as silent as the
    // three that are rejected.
    for (int value : { 1, -1, 2, 0 })
        setup.setOutputChannel(value);

    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(setup.outputChannel(), 0);
    EXPECT_TRUE(fixture.journal().empty());
}

// While locked, a call to setBlindEnabled neither changes the state nor signals, so the count
// stays at 1. The same call takes effect once the lock is off.
TEST(SetupDataTest, TheBlindLockFreezesTheBlindState)
{
    SceneFixture fixture;
    SetupData& setup = fixture.setup();
    QSignalSpy blind(&setup, &SetupData::blindEnabled);

    setup.setBlindEnabled(true);
    setup.setBlindLock(true);
    setup.setBlindEnabled(false);
    EXPECT_EQ(blind.count(), 1);
    EXPECT_TRUE(setup.blindState());

    setup.setBlindLock(false);
    setup.setBlindEnabled(false);
    EXPECT_EQ(blind.count(), 2);
    EXPECT_FALSE(setup.blindState());
}

TEST(SetupDataTest, ChannelEffectTypesAreKeptAsKindAndModel)
{
    SceneFixture fixture;
    SetupData& setup = fixture.setup();
    QSignalSpy types(&setup, &SetupData::chFxTypeChanged);
    QSignalSpy points(&setup, &SetupData::fxInsPointChanged);

    // Type 3 is split into kind 1 and index 2, one less than the type. Type 0 has the index 0 as
    // well, not -1, so the index alone does not tell type 0 from type 1.
    setup.setChFxType(2, 3);
    EXPECT_EQ(setup.chFxKind(2), 1);
    EXPECT_EQ(setup.chFxTypeIndex(2), 2);
    ASSERT_EQ(types.count(), 1);
    EXPECT_EQ(types[0][0].toInt(), 2);
    EXPECT_EQ(types[0][1].toInt(), 3);
    EXPECT_EQ(setup.chFxTypeBytes(), QByteArray::fromHex("00000300"));

    setup.setChFxType(0, 0);
    EXPECT_EQ(setup.chFxTypeIndex(0), 0);
    setup.setChFxType(7, 2); // no effect channel
    EXPECT_EQ(types.count(), 2);

    // Four bytes give four signals, one for each channel, including the two whose point is 0.
    setup.setFxInsPoints(QByteArray::fromHex("01000101"), false);
    EXPECT_EQ(setup.fxInsPointBytes(), QByteArray::fromHex("01000101"));
    EXPECT_EQ(points.count(), 4);
    // An empty array with true as the second argument sets the four points back to 0. The types
    // are then set with false, which takes the bytes as given.
    setup.setFxInsPoints({}, true);
    setup.setChFxTypes(QByteArray::fromHex("01020304"), false);
    EXPECT_EQ(setup.fxInsPointBytes(), QByteArray::fromHex("00000000"));
    EXPECT_EQ(setup.chFxTypeBytes(), QByteArray::fromHex("01020304"));
    // Starts with content of its own, to show that the bytes are added behind it and do not
    // replace it.
    QByteArray appended("x");
    setup.appendChFxTypes(appended);
    EXPECT_EQ(appended, QByteArray("x") + QByteArray::fromHex("01020304"));
}

struct LayoutCase {
    int channel;
    // Also 0 for channels without an input of their own, so this number alone does not identify
    // channel 0.
    int device;
    const char* name;
    const char* paired;
    int group;
    // The expected return value of fixedChannelOption.
    bool phantom;
};

class SetupDataLayoutTest : public testing::TestWithParam<LayoutCase> { };

TEST_P(SetupDataLayoutTest, AnswersFromTheFixedLayout)
{
    const LayoutCase c = GetParam();
    SceneFixture fixture;
    EXPECT_EQ(SetupData::physicalChannel(c.channel), c.device);
    EXPECT_EQ(SetupData::channelName(c.channel), QString::fromLatin1(c.name));
    EXPECT_EQ(fixture.setup().channelLabel(c.channel, true), QString::fromLatin1(c.paired));
    EXPECT_EQ(SetupData::stripGroup(c.channel), c.group);
    // A value the function would not produce. It must survive when the answer is false, so callers
    // may only use the unit after a true.
    int unit = -7;
    EXPECT_EQ(SetupData::fixedChannelOption(c.channel, &unit), c.phantom);
    EXPECT_EQ(unit, c.phantom ? 0 : -7);
    EXPECT_EQ(SetupData::layoutChannel(c.channel), c.channel <= 3 ? c.channel : -1);
}

// Channels 0 and 1 share one paired label, as do 2 and 3, while DAW and MASTER keep their own name
// when the paired label is asked for. Channel 8 has no name and gives empty strings, not an error.
INSTANTIATE_TEST_SUITE_P(Channels, SetupDataLayoutTest,
    testing::Values(LayoutCase { 0, 0, "ANLG 1", "ANLG1 + ANLG2", 0, true },
        LayoutCase { 1, 1, "ANLG 2", "ANLG1 + ANLG2", 0, true },
        LayoutCase { 2, 2, "ANLG 3", "ANLG3 + ANLG4", 1, false },
        LayoutCase { 3, 3, "ANLG 4", "ANLG3 + ANLG4", 1, false },
        LayoutCase { 5, 0, "DAW", "DAW", -1, false }, LayoutCase { 6, 0, "MASTER", "MASTER", -1, false },
        LayoutCase { 8, 0, "", "", -1, false }));

// The channel is looked up in the device's stored values when the slot is called. With the insert
// value set for channel 2, model 1 is kept there as type 2, one higher; with none set, nothing is
// changed or announced.
TEST(SetupDataTest, AGuitarTypeChangeGoesToTheChannelThatHoldsTheGuitarEffect)
{
    SceneFixture fixture;
    SetupData& setup = fixture.setup();
    QSignalSpy types(&setup, &SetupData::chFxTypeChanged);

    setup.slotChGtrFxTypeChanged(1);
    EXPECT_EQ(types.count(), 0) << "no channel has the guitar effect";

    fixture.api.setStoredValue(qb::mem::ChGtrFxInsPostPatch, 2, 1);
    setup.slotChGtrFxTypeChanged(1);
    ASSERT_EQ(types.count(), 1);
    EXPECT_EQ(types[0][0].toInt(), 2);
    EXPECT_EQ(types[0][1].toInt(), 2);
    EXPECT_EQ(setup.chFxTypeBytes(), QByteArray::fromHex("00000200"));
}

TEST(SetupDataTest, DeviceSettingsWriteInTheirOrder)
{
    SceneFixture fixture;
    SetupData& setup = fixture.setup();
    // Marks channel 2 as paired. This comes before the journal is cleared, so only the filter
    // writes are compared.
    fixture.api.setStoredValue(qb::mem::ChPairOnf, 2, 1);
    fixture.clearCalls();

    setup.setHpfAll(3);
    EXPECT_EQ(fixture.journal(),
        (std::vector<std::string> { "setValue(4,0,3,0,0,1)", "setValue(4,1,3,0,0,1)", "setValue(4,2,3,0,0,1)",
            "setValue(4,3,3,0,0,1)" }));
    EXPECT_TRUE(setup.isPaired(2));
    EXPECT_FALSE(setup.isPaired(0));
    // Channel 4 lies beyond the four inputs and counts as not paired.
    EXPECT_FALSE(setup.isPaired(4));
}

TEST(SetupDataTest, CopyingAMixCopiesEachParameterInTurnThenTheMuteStates)
{
    SceneFixture fixture;
    SetupData& setup = fixture.setup();
    fixture.clearCalls();

    setup.copyMixSettings(0, 0);

    std::vector<std::string> expected;
    // The expected order is parameter by parameter, each over all four channels, with every read
    // followed at once by its write. For base 8 and channel 0 that gives getValue(8,0,0) and then
    // setValue(8,0,0,0,0,1). The four bases after these belong to the mix as a whole and have no
    // channel loop.
    for (int base : { 8, 14, 7, 13, 12, 16, 10, 15 })
        for (int channel = 0; channel < 4; ++channel) {
            const std::string at = std::to_string(base) + "," + std::to_string(channel);
            expected.push_back("getValue(" + at + ",0)");
            expected.push_back("setValue(" + at + ",0,0,0,1)");
        }
    for (int base : { 20, 63, 22, 21 }) {
        expected.push_back("getValue(" + std::to_string(base) + ",0,0)");
        expected.push_back("setValue(" + std::to_string(base) + ",0,0,0,0,1)");
    }
    // The mute states come last, after all 36 parameter pairs. Copying mix 0 onto itself still
    // makes every call.
    expected.push_back("MuteSolo::copyRow(0,0)");
    EXPECT_EQ(fixture.journal(), expected);

    // A second mix does not exist: its rows would be other parameters.
    fixture.clearCalls();
    setup.copyMixSettings(0, 1);
    setup.copyMixSettings(1, 0);
    EXPECT_TRUE(fixture.journal().empty());
}

TEST(SetupDataTest, WithoutBothServerInterfacesNothingIsBuiltAndNothingLeaks)
{
    FakeMemApi api;
    bool managerMade = false;
    {
        SetupDataParts parts;
        // Models a server that is only half there: it hands out one interface, which takes a
        // reference, then gives no model service and reports failure. SetupData has to release
        // that one reference even so.
        parts.createServer = [&](IQBMemAPI*& memApi, IModelService*& model) {
            api.QueryInterface(IID_IQBMemAPI, reinterpret_cast<void**>(&memApi));
            model = nullptr;
            return false;
        };
        parts.muteSolo = [&](SetupData&) {
            managerMade = true;
            return std::unique_ptr<IMuteSolo>();
        };
        SetupData setup(nullptr, parts);
        EXPECT_FALSE(setup.hasServer());
        EXPECT_EQ(setup.memApi(), static_cast<IQBMemAPI*>(&api));
        EXPECT_EQ(setup.sceneMemory(), nullptr);
        EXPECT_EQ(setup.muteSolo(), nullptr);
        // Nothing reaches a server that is not all there, and nothing breaks.
        setup.setChFxType(0, 1);
        setup.setFxInsPoints(QByteArray::fromHex("01010101"), false);
        // Empty and not four zeros, which is how the missing state differs from a channel set
        // without effects.
        EXPECT_EQ(setup.chFxTypeBytes(), QByteArray());
        setup.copyMixSettings(0, 0);
        setup.slotChGtrFxTypeChanged(0);
    }
    EXPECT_FALSE(managerMade);
    // Read after the inner block, when SetupData is gone; a count above 0 would be a reference
    // nobody releases.
    EXPECT_EQ(api.references(), 0u);
}

TEST(SetupDataTest, DestructionReleasesEveryReferenceItAndTheSceneMemoryTook)
{
    // Declared outside the block so that it outlives the setup data and its count can still be
    // read after the destruction.
    FakeMemApi api;
    {
        SetupData setup(nullptr, fakeServer(api));
        ASSERT_TRUE(setup.hasServer());
        ASSERT_NE(setup.sceneMemory(), nullptr);
        EXPECT_EQ(api.references(), 3u); // two interfaces, and the scene memory's model service
    }
    EXPECT_EQ(api.references(), 0u);
}

} // namespace
