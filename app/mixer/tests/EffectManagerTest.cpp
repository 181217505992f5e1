// The effect slots against the real memory server, whose effect bookkeeping answers the
// resource checks: what is inserted or removed for each answer, the no-resource box, the
// windows that follow type changes, and the edit buttons of the strips' effect modules (off,
// on, showing) across editor changes, linking and unlinking.
#include "ConsoleDevice.h"
#include "FakeEffectWindow.h"

#include "app/console/PopupMenuBoxController2.h"
#include "app/console/ToggleButtonController.h"
#include "app/mixer/ChStrip.h"
#include "app/mixer/ChUnit.h"
#include "app/mixer/EffectManager.h"
#include "app/mixer/EffectModule.h"
#include "app/mixer/MixerArea.h"
#include "app/testsupport/ScriptedMessageBoxes.h"
#include "memapi/model/ParamAddress.h"

#include <QApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace qb::app;
using namespace qb::test;
using namespace qb::mem;

// Which insert patches of a channel are set: channel strip pre, post, amp pre, post.
using Patches = std::array<bool, 4>;

class EffectDevice : public ConsoleDeviceTest {
protected:
    EffectDevice()
        : ConsoleDeviceTest("effects")
    {
    }

    void TearDown() override
    {
        // The strips go first, while the setup they were built from is still there.
        mixer.reset();
        ConsoleDeviceTest::TearDown();
        // Windows the test left open are top-level: nothing else deletes them.
        for (const QPointer<FakeEffectWindow>& window : windows.made)
            delete window.data();
    }

    // Each test calls this first. The factory is set before any effect is switched on, so windows
    // opened later are the recorded ones.
    void start()
    {
        connect({}, &mainWindow);
        effects().setWindowFactory(windows.factory());
    }

    Patches patches(std::uint16_t channel)
    {
        // Four separate parameters are read, two insert points for each effect. At most one entry
        // is true in the results expected below.
        return { value(ChFxInsPrePatch, channel) != 0, value(ChFxInsPostPatch, channel) != 0,
            value(ChGtrFxInsPrePatch, channel) != 0, value(ChGtrFxInsPostPatch, channel) != 0 };
    }

    void buildMixer()
    {
        mixer = std::make_unique<MixerArea>(&mainWindow, setup.get());
        // Every strip has taken its bound values and the device's patches.
        QApplication::processEvents();
    }

    // Strip 2 is the first strip of unit 1, strip 3 its second.
    EffectModule* module(int strip)
    {
        ChUnit* unit = mixer->unit(strip / 2);
        return (strip % 2 == 0 ? unit->firstStrip() : unit->secondStrip())->effectModule();
    }

    // The edit button's state as the manager reports it: 0 disabled, 1 enabled, 2 checked.
    int editStatus(int strip)
    {
        ToggleButtonController* edit = module(strip)->editButton();
        // Disabled is tested first, so a button that is disabled reports 0 even if it is still
        // checked.
        return !edit->isEnabled() ? 0 : (edit->isChecked() ? 2 : 1);
    }

    QWidget mainWindow;
    EffectWindows windows;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<MixerArea> mixer;
};

// Whether a window that deletes itself when closed is gone once the deletions due are done.
bool deleted(const QPointer<FakeEffectWindow>& window)
{
    // A closed window is only marked for deletion; this carries it out, so a guarded pointer that
    // is still set means the window was never closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window.isNull();
}

// One starting situation on the device and the answer expected when strip 0 is switched on.
struct ResourceCase {
    const char* name;
    // May be empty when the case needs no preparation; the test checks before calling it.
    std::function<void(IQBMemAPI&, SetupData&)> prepare;
    int type; // the strip's effect type before switching it on
    bool accepted;
    Patches expected; // of device channel 0
    // The device counts amp models from 0 while strip types count them from 1: type 3 is written
    // as model 2, type 4 as model 3. It stays 0 when no amp is put in.
    int ampModel; // GtrFxType afterwards
};

class ResourceAnswers : public EffectDevice, public testing::WithParamInterface<ResourceCase> { };

TEST_P(ResourceAnswers, SwitchingStripZeroOn)
{
    const ResourceCase& t = GetParam();
    start();
    // The type is set before the case's own preparation, so what that inserts or pairs is the last
    // state the manager finds.
    setup->setChFxType(0, t.type);
    if (t.prepare)
        t.prepare(*setup->memApi(), *setup);
    // Listens from here on, so signals caused by the preparation are not counted.
    QSignalSpy refused(&effects(), &EffectManager::effectOnOffValueChanged);

    EXPECT_EQ(effects().setChannelEffectOn(0, true), t.accepted);

    // The patches are checked for both answers: a refusal must leave what was there before.
    EXPECT_EQ(patches(0), t.expected);
    EXPECT_EQ(value(GtrFxType, 0), t.ampModel);
    if (t.accepted) {
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_EQ(refused.count(), 0);
        return;
    }
    // A refusal shows exactly one box and reports strip 0 as off, so that a button which was just
    // clicked can be set back.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Not enough FX resources."));
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("tarnQuil QB318"));
    EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.shown()[0].buttons, QMessageBox::Ok);
    EXPECT_FALSE(boxes.shown()[0].hasParent);
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused[0], (QList<QVariant> { 0, false }));
}

// insertEffect takes the effect first, 0 for the channel strip and 1 for the amp, then the
// channel. So (1, 0, 0) gives the amp to strip 0 itself, which can be exchanged, while (1, 2, 0)
// gives it to channel 2 and leaves none for strip 0.
const ResourceCase kResourceCases[] = {
    { "FitsAtThePostPoint", [](IQBMemAPI&, SetupData& s) { s.setFxInsPoint(0, 1); }, 0, true,
        { false, true, false, false }, 0 },
    { "TheAmpMakesWayForTheChannelStrip", [](IQBMemAPI& api, SetupData&) { api.insertEffect(1, 0, 0); }, 0,
        true, { true, false, false, false }, 0 },
    { "AnEffectAlreadyHeldIsKept", [](IQBMemAPI& api, SetupData&) { api.insertEffect(0, 0, 0); }, 0, true,
        { true, false, false, false }, 0 },
    { "AHeldAmpStillGetsTheStripsModel", [](IQBMemAPI& api, SetupData&) { api.insertEffect(1, 0, 0); }, 3,
        true, { false, false, true, false }, 2 },
    { "ANewAmpWritesItsModel", nullptr, 4, true, { false, false, true, false }, 3 },
    { "RateTooHighWithoutAnEffectIsRefused",
        [](IQBMemAPI& api, SetupData&) { api.setValue(SysFsCode, 0, 4, 0, 0, true); }, 0, false,
        { false, false, false, false }, 0 },
    { "NoUnitWhileAnotherChannelHoldsTheAmp", [](IQBMemAPI& api, SetupData&) { api.insertEffect(1, 2, 0); },
        1, false, { false, false, false, false }, 0 },
    { "APairTakesTheChannelStripWhenItFits",
        [](IQBMemAPI& api, SetupData&) { api.setValue(ChPairOnf, 0, 1, 0, 0, true); }, 0, true,
        { true, false, false, false }, 0 },
    { "APairRefusesWhatIsHeldAlready",
        [](IQBMemAPI& api, SetupData&) {
            // The pair is made first and the channel strip inserted afterwards. The refusal then
            // leaves that insert in place, which is why the first patch is still expected to be
            // set.
            api.setValue(ChPairOnf, 0, 1, 0, 0, true);
            api.insertEffect(0, 0, 0);
        },
        0, false, { true, false, false, false }, 0 },
};

INSTANTIATE_TEST_SUITE_P(Server, ResourceAnswers, testing::ValuesIn(kResourceCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectDevice, SwitchingOffNeverAsks)
{
    start();
    // Inserted directly on the server, so the manager has to remove an effect it did not put in
    // itself.
    ASSERT_EQ(setup->memApi()->insertEffect(0, 1, 0), S_OK);
    EXPECT_TRUE(effects().setChannelEffectOn(1, false));
    // The extra parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(patches(1), (Patches { false, false, false, false }));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(EffectDevice, ARefusedTypeChangeShowsTheBoxAndTheMenuKeepsItsType)
{
    start();
    // With the amp taken by channel 2, strip 0 can have the channel strip but no amp model.
    ASSERT_EQ(setup->memApi()->insertEffect(1, 2, 0), S_OK); // the one amp is on input 3
    buildMixer();
    clickMiddle(module(0)->onOffButton());
    ASSERT_EQ(patches(0), (Patches { true, false, false, false }));

    ASSERT_TRUE(chooseEntry(module(0)->typeMenu(), 2)); // "Crunch"
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Not enough FX resources."));
    // The menu must return to entry 0, and the channel strip that was working must not be lost to
    // the failed change.
    EXPECT_EQ(module(0)->typeMenu()->currentIndex(), 0);
    EXPECT_EQ(setup->chFxKind(0), 0);
    EXPECT_EQ(patches(0), (Patches { true, false, false, false }));
}

// Changing from an amp model to the channel strip while the editor is open must close the amp's
// window and open the channel strip's for the same strip.
TEST_F(EffectDevice, AChannelStripInPlaceOfTheAmpTakesOverTheWindow)
{
    start();
    setup->setChFxType(0, 1); // "Clean"
    ASSERT_TRUE(effects().setChannelEffectOn(0, true));
    // State 2 means the editor is showing, the same number editStatus gives for a checked button.
    effects().setWindowState(0, 2);
    ASSERT_EQ(windows.made.size(), 1u);
    // windowChannel takes an effect type and gives the strip its window shows, or -1 for none.
    // Type 1 is "Clean".
    ASSERT_EQ(effects().windowChannel(1), 0);

    effects().changeEffectType(0, 0);

    EXPECT_EQ(patches(0), (Patches { true, false, false, false }));
    EXPECT_EQ(effects().windowChannel(1), -1);
    EXPECT_EQ(effects().windowChannel(0), 0);
    // The list keeps windows that were closed, so the amp's is entry 0 and the channel strip's
    // entry 1.
    ASSERT_EQ(windows.made.size(), 2u);
    EXPECT_TRUE(deleted(windows.made[0])) << "the amp window closed";
    ASSERT_FALSE(windows.made[1].isNull());
    EXPECT_EQ(windows.made[1]->kind, 0);
    EXPECT_EQ(windows.made[1]->channel(), 0);
}

// Strips 0 and 2 both use the channel strip and so share one window. Opening it for strip 2 takes
// it from strip 0, whose button falls from 2 to 1.
TEST_F(EffectDevice, EditButtonsFollowTheWindowFromStripToStrip)
{
    start();
    buildMixer();
    EXPECT_EQ(editStatus(0), 0);
    clickMiddle(module(0)->onOffButton());
    clickMiddle(module(2)->onOffButton());
    ASSERT_TRUE(module(0)->onOffButton()->isChecked());
    EXPECT_EQ(editStatus(0), 1);
    EXPECT_EQ(editStatus(2), 1);

    clickMiddle(module(0)->editButton());
    EXPECT_EQ(editStatus(0), 2);
    ASSERT_EQ(windows.made.size(), 1u);

    clickMiddle(module(2)->editButton());
    EXPECT_EQ(editStatus(0), 1);
    EXPECT_EQ(editStatus(2), 2);
    ASSERT_EQ(windows.made.size(), 1u) << "one window per type, moved to the strip";
    EXPECT_EQ(windows.made[0]->channel(), 2);

    // The user closes the window: the strip shows its effect on without an editor.
    windows.made[0]->close();
    EXPECT_EQ(editStatus(2), 1);
    // With the window closed no strip owns it, though the effect on strip 2 is still on.
    EXPECT_EQ(effects().windowChannel(0), -1);

    // Switching the effect off disables the edit button and clears the patches.
    clickMiddle(module(2)->onOffButton());
    EXPECT_EQ(editStatus(2), 0);
    EXPECT_EQ(patches(2), (Patches { false, false, false, false }));
}

TEST_F(EffectDevice, LinkingClosesTheOddStripsAmpEditorAndUnlinkingGivesItsModuleBack)
{
    start();
    buildMixer();
    clickMiddle(module(2)->onOffButton()); // channel strip on input 3
    // The type is chosen while strip 3 is off, so its amp goes in with the click that follows.
    ASSERT_TRUE(chooseEntry(module(3)->typeMenu(), 1)); // "Clean" on input 4, then on
    clickMiddle(module(3)->onOffButton());
    ASSERT_EQ(patches(3), (Patches { false, false, true, false }));
    clickMiddle(module(3)->editButton());
    ASSERT_EQ(effects().windowChannel(1), 3);
    ASSERT_EQ(editStatus(3), 2);

    clickMiddle(mixer->unit(1)->linkButton());

    // The pair is recorded under its first channel, 2.
    EXPECT_EQ(value(ChPairOnf, 2), 1);
    EXPECT_EQ(effects().windowChannel(1), -1);
    // Only the amp's editor was opened in this test, so it is entry 0.
    EXPECT_TRUE(deleted(windows.made[0])) << "the amp window closed";
    // A pair holds no amp: the server took it off; the pair's channel strip shows on the odd
    // strip too, whose edit button is enabled and unchecked.
    EXPECT_FALSE(patches(3)[2] || patches(3)[3]);
    // The strips take the pair's new state from the event loop, so it is run before their buttons
    // are read.
    QApplication::processEvents();
    EXPECT_EQ(editStatus(3), 1);
    EXPECT_TRUE(module(3)->isHidden());
    EXPECT_EQ(module(2)->typeMenu()->count(), 1) << "a pair takes the channel strip only";

    clickMiddle(mixer->unit(1)->linkButton());
    EXPECT_EQ(value(ChPairOnf, 2), 0);
    EXPECT_FALSE(module(3)->isHidden());
    // The full menu has five entries, the channel strip and four amp models. It comes back with a
    // delay, hence the wait.
    EXPECT_TRUE(pumpUntil([&] { return module(2)->typeMenu()->count() == 5; }));
}

// The change starts at the device and not at the menu: the strip's menu, the open window and the
// edit button must all follow it.
TEST_F(EffectDevice, ANewAmpModelFromTheDeviceMovesTheOpenEditorToItsWindow)
{
    start();
    buildMixer();
    ASSERT_TRUE(chooseEntry(module(0)->typeMenu(), 1)); // "Clean"
    clickMiddle(module(0)->onOffButton());
    clickMiddle(module(0)->editButton());
    ASSERT_EQ(effects().windowChannel(1), 0);

    // The device reports another amp model: the strip's type follows, and its editor with it.
    write(GtrFxType, 0, 1);
    QApplication::processEvents();
    // Model 1 on the device is type 2, "Crunch", because type 0 is the channel strip.
    EXPECT_EQ(module(0)->typeMenu()->currentIndex(), 2);
    EXPECT_TRUE(deleted(windows.made[0])) << "the Clean window closed";
    EXPECT_TRUE(pumpUntil([&] { return effects().windowChannel(2) == 0; }))
        << "the Crunch window shows strip 0";
    // The button stays checked across the exchange, since an editor for strip 0 is open again.
    EXPECT_EQ(editStatus(0), 2);
}

TEST_F(EffectDevice, WindowsHideWithTheConsoleAndCloseWhenTheDeviceGoes)
{
    start();
    ASSERT_TRUE(effects().setChannelEffectOn(2, true));
    effects().setWindowState(2, 2);
    ASSERT_EQ(windows.made.size(), 1u);
    // Shown explicitly, so that the hidden state checked next can only come from hideWindows.
    windows.made[0]->show();
    effects().hideWindows();
    EXPECT_TRUE(windows.made[0]->isHidden());
    effects().showWindows();
    EXPECT_FALSE(windows.made[0]->isHidden());

    // Created after the editor was opened, so it records just the changes caused by closing.
    QSignalSpy edits(&effects(), &EffectManager::effectEditValueChanged);
    effects().closeWindows();
    // Closing is awaited through the event loop; the window must have let go of strip 2 before its
    // deletion is checked.
    EXPECT_TRUE(pumpUntil([&] { return effects().windowChannel(0) == -1; }));
    EXPECT_TRUE(deleted(windows.made[0]));
    ASSERT_FALSE(edits.isEmpty());
    EXPECT_EQ(edits.last(), (QList<QVariant> { 2, 1 })) << "the strip's effect stays on, its editor closed";
}

} // namespace
