// Mute and solo against the real memory server (the server mirrors a linked pair's on and solo
// parameters itself): clicks as the strips make them, each followed by the button's own write,
// and the saved on-states through a scene that the scene memory stores and recalls.
#include "ConsoleDevice.h"

#include "app/console/QBUtilities.h"
#include "app/console/ToggleButtonController.h"
#include "app/core/SceneMemory.h"
#include "app/mixer/MuteSolo.h"
#include "memapi/model/ParamAddress.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace qb::app;
using namespace qb::test;
using namespace qb::mem;

// Zero is still an override: it reaches the override as an engaged optional meaning no modifier
// held, while std::nullopt takes the override away.
constexpr int kNone = 0;
constexpr int kAlt = Qt::AltModifier;
constexpr int kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;
constexpr int kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

struct Click {
    bool solo; // else mute
    int channel;
    bool on; // the button's new state (mute: the new on-state)
    int modifiers;
};

// Builds one step of a scenario. The braces fill Click by position, so the order here must follow
// the struct's members.
Click solo(int channel, bool on, int modifiers = kNone)
{
    return { true, channel, on, modifiers };
}

Click mute(int channel, bool on, int modifiers = kNone)
{
    return { false, channel, on, modifiers };
}

// Inputs 0..3, then the DAW pair's one parameter.
using Five = std::array<int, 5>;
using Saved = std::array<int, 6>;

// The rows of kCases fill these members by position. Five has one DAW entry because the DAW pair
// has one parameter, while Saved has two, at 4 and 5.
struct MuteSoloCase {
    const char* name;
    bool pair01;
    Five on; // on-states before the clicks
    std::vector<Click> clicks;
    Five expectedOn;
    Five expectedSolo;
    Saved expectedSaved;
};

// -1 marks a slot with no saved state, which keeps it apart from a saved 0, a channel that was
// off.
constexpr Saved kNothingSaved { -1, -1, -1, -1, -1, -1 };
constexpr Five kAllOn { 1, 1, 1, 1, 1 };

// MuteSoloScene reuses this fixture for plain TEST_F tests, which have no parameter, so GetParam()
// belongs in the TEST_P body and not in the helpers here.
class MuteSoloDevice : public ConsoleDeviceTest, public testing::WithParamInterface<MuteSoloCase> {
protected:
    MuteSoloDevice()
        : ConsoleDeviceTest("mutesolo")
    {
    }

    void TearDown() override
    {
        // The override lives outside the fixture. Left set by a test that stops early, it would
        // reach the next one.
        NS_QBUtilities::setKeyboardModifiersOverride(std::nullopt);
        ConsoleDeviceTest::TearDown();
    }

    // The cast is unchecked, so the setup must really hold a MuteSolo.
    MuteSolo& model() { return *static_cast<MuteSolo*>(setup->muteSolo()); }

    // Writes the parameters directly instead of going through muteClicked(), so preparing the
    // on-states counts as no click for the model.
    void setOn(const Five& on)
    {
        for (std::uint16_t c = 0; c < 4; ++c)
            write(ChSendMixBus1Onf, c, on[c]);
        write(DawSendMixBus1Onf, 0, on[4]);
    }

    // The click as a strip passes it on, then the button's own write of its new state.
    void click(const Click& c)
    {
        // The model gets the modifiers only this way, since neither click method takes them as an
        // argument. The override must therefore be set before the calls below.
        NS_QBUtilities::setKeyboardModifiersOverride(c.modifiers);
        // The DAW is channel 4 to the model but channel 0 of its own parameters: 2 stays 2, while
        // 4 becomes 0.
        const auto device = std::uint16_t(c.channel < 4 ? c.channel : 0);
        if (c.solo) {
            ToggleButtonController button(nullptr, QPoint(), QString(), false);
            button.setChecked(c.on);
            model().soloClicked(c.channel, c.on, &button);
            // Writes the button's state after the model has run, not c.on. With Ctrl+Alt the click
            // comes in as on, but the model unchecks the button; writing c.on would set again the
            // solo that was just cleared.
            write(c.channel < 4 ? ChSendMixBus1SoloOnf : DawSendMixBus1SoloOnf, device,
                button.isChecked() ? 1 : 0);
        } else {
            model().muteClicked(c.channel, c.on);
            write(c.channel < 4 ? ChSendMixBus1Onf : DawSendMixBus1Onf, device, c.on ? 1 : 0);
        }
        NS_QBUtilities::setKeyboardModifiersOverride(std::nullopt);
    }

    Five ons()
    {
        return { value(ChSendMixBus1Onf, 0), value(ChSendMixBus1Onf, 1), value(ChSendMixBus1Onf, 2),
            value(ChSendMixBus1Onf, 3), value(DawSendMixBus1Onf, 0) };
    }
    Five solos()
    {
        return { value(ChSendMixBus1SoloOnf, 0), value(ChSendMixBus1SoloOnf, 1),
            value(ChSendMixBus1SoloOnf, 2), value(ChSendMixBus1SoloOnf, 3), value(DawSendMixBus1SoloOnf, 0) };
    }
    Saved saved()
    {
        Saved s;
        // Runs to 5 to cover both DAW slots, although ons() and solos() read the DAW once.
        for (int c = 0; c < 6; ++c)
            s[c] = model().savedOn(c, 0);
        return s;
    }
};

TEST_P(MuteSoloDevice, ClicksGiveTheseOnAndSoloStates)
{
    const MuteSoloCase& t = GetParam();
    connect();
    // The link comes before the on-states. With the pair linked the server mirrors channels 0 and
    // 1, so the later write of the two decides both; linked cases therefore start with equal
    // values there.
    write(ChPairOnf, 0, t.pair01 ? 1 : 0);
    setOn(t.on);
    for (const Click& c : t.clicks)
        click(c);
    EXPECT_EQ(ons(), t.expectedOn);
    EXPECT_EQ(solos(), t.expectedSolo);
    EXPECT_EQ(saved(), t.expectedSaved);
}

// In the first row the on-states 1 1 0 1 1 become 1 0 0 0 0, and the saved ones are 1 1 0 1 1 1,
// the DAW's 1 filling two slots. Releasing the solo writes them back, so channel 2 stays off as
// before. Muting the only solo differs: the other channels are restored and forgotten, but channel
// 0 stays off and keeps its saved 1.
const MuteSoloCase kCases[] = {
    { "FirstSoloSavesAllAndSwitchesTheOthersOff", false, { 1, 1, 0, 1, 1 }, { solo(0, true) },
        { 1, 0, 0, 0, 0 }, { 1, 0, 0, 0, 0 }, { 1, 1, 0, 1, 1, 1 } },
    { "ReleasingTheOnlySoloRestoresAndForgets", false, { 1, 1, 0, 1, 1 }, { solo(0, true), solo(0, false) },
        { 1, 1, 0, 1, 1 }, { 0, 0, 0, 0, 0 }, kNothingSaved },
    { "LinkedPartnerIsLeftToTheServer", true, kAllOn, { solo(0, true) }, { 1, 1, 0, 0, 0 }, { 1, 1, 0, 0, 0 },
        { 1, 1, 1, 1, 1, 1 } },
    { "LinkedSoloCountsTwiceAndItsReleaseRestores", true, { 1, 1, 1, 0, 1 },
        { solo(0, true), solo(0, false) }, { 1, 1, 1, 0, 1 }, { 0, 0, 0, 0, 0 }, kNothingSaved },
    { "DawSoloCountsTwiceAndItsReleaseRestores", false, { 0, 1, 1, 1, 1 }, { solo(4, true), solo(4, false) },
        { 0, 1, 1, 1, 1 }, { 0, 0, 0, 0, 0 }, kNothingSaved },
    { "ReleasingOneOfTwoSolosSwitchesItOff", false, kAllOn, { solo(0, true), solo(2, true), solo(0, false) },
        { 0, 0, 1, 0, 0 }, { 0, 0, 1, 0, 0 }, { 1, 1, 1, 1, 1, 1 } },
    { "UnmutingDuringASoloJoinsTheSolo", false, kAllOn, { solo(0, true), mute(1, true) }, { 1, 1, 0, 0, 0 },
        { 1, 1, 0, 0, 0 }, { 1, 1, 1, 1, 1, 1 } },
    { "MutingTheOnlySoloEndsItAndStaysOff", false, kAllOn, { solo(0, true), mute(0, false) },
        { 0, 1, 1, 1, 1 }, { 0, 0, 0, 0, 0 }, { 1, -1, -1, -1, -1, -1 } },
    { "MutingWithoutSoloForgetsTheSavedState", false, kAllOn, { mute(2, false) }, { 1, 1, 0, 1, 1 },
        { 0, 0, 0, 0, 0 }, kNothingSaved },
    { "CtrlAltClearsEverySoloAndUnchecksTheButton", false, { 1, 1, 1, 0, 1 },
        { solo(0, true), solo(2, true), solo(1, true, kCtrlAlt) }, { 1, 1, 1, 0, 1 }, { 0, 0, 0, 0, 0 },
        kNothingSaved },
    { "CtrlShiftMuteMutesAllAndClearsEverySolo", false, kAllOn, { solo(0, true), mute(2, false, kCtrlShift) },
        { 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0 }, kNothingSaved },
    { "CtrlShiftSoloSolosAllAndSwitchesAllOn", false, { 1, 1, 1, 0, 1 }, { solo(1, true, kCtrlShift) },
        { 1, 1, 1, 1, 1 }, { 1, 1, 1, 1, 1 }, { 1, 1, 1, 0, 1, 1 } },
    { "CtrlShiftUnsoloRestoresAndClearsAll", false, { 1, 1, 1, 0, 1 },
        { solo(1, true, kCtrlShift), solo(1, false, kCtrlShift) }, { 1, 1, 1, 0, 1 }, { 0, 0, 0, 0, 0 },
        kNothingSaved },
    { "AltSoloActsOnTheFirstMix", false, kAllOn, { solo(3, true, kAlt) }, { 0, 0, 0, 1, 0 },
        { 0, 0, 0, 1, 0 }, { 1, 1, 1, 1, 1, 1 } },
};

// GoogleTest builds the test names from these strings, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Scenarios, MuteSoloDevice, testing::ValuesIn(kCases),
    [](const auto& info) { return std::string(info.param.name); });

class MuteSoloScene : public MuteSoloDevice { };

TEST_F(MuteSoloScene, ASceneStoredDuringASoloIsUnsoloedWithTheStatesItCarries)
{
    connect();
    setOn({ 1, 0, 1, 1, 1 });
    click(solo(3, true));
    SceneMemory& scenes = *setup->sceneMemory();
    ASSERT_TRUE(scenes.storeScene(4, QStringLiteral("Solo 4")));
    // One byte for each slot in the order of saved(): channel 1 was off before the solo, hence the
    // 00 in second place.
    EXPECT_EQ(scenes.scene(4)->muteStatus, QByteArray::fromHex("010001010101"));

    // Away from the solo: everything on, nothing saved.
    click(solo(3, false));
    // Channel 1 is switched on here although the scene holds it as off, so the 0 it shows after
    // the recall and the release must come from the scene.
    setOn(kAllOn);
    ASSERT_EQ(saved(), kNothingSaved);

    ASSERT_TRUE(scenes.recallScene(4, 0));
    // The recall brings back the solo as it sounded, with only channel 3 on. The states from
    // before the solo wait in the saved slots until the release below.
    EXPECT_EQ(ons(), (Five { 0, 0, 0, 1, 0 }));
    EXPECT_EQ(saved(), (Saved { 1, 0, 1, 1, 1, 1 }));
    click(solo(3, false));
    EXPECT_EQ(ons(), (Five { 1, 0, 1, 1, 1 }));
    EXPECT_EQ(saved(), kNothingSaved);
}

TEST_F(MuteSoloScene, AnEmptyStatusByteIsSkippedOnRestore)
{
    connect();
    setOn({ 1, 1, 0, 1, 1 });
    click(solo(0, true));
    // Replaces what the solo saved, 1 1 0 1 1 1. The byte ff is -1 as a signed byte, the mark of
    // an empty slot, and it must read back unchanged.
    model().setMuteStatus(QByteArray::fromHex("01ff0101ffff"));
    EXPECT_EQ(model().muteStatus(), QByteArray::fromHex("01ff0101ffff"));
    click(solo(0, false));
    // Channel 1 and the DAW had nothing saved and stay off; channel 2 comes on from the status.
    EXPECT_EQ(ons(), (Five { 1, 0, 1, 1, 0 }));
}

} // namespace
