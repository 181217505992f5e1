// Both areas of the mixer page built against the real memory server over the simulated device:
// what the strips and units write for the user's gestures, what they show for the device's
// changes, and that an output index which is no mix of the device rebinds nothing. The
// modifier writes that repeat a value the server already holds are counted on the recording
// fake, since the server shows a repeated write as no change.
#include "ConsoleDevice.h"

#include "app/console/CDial.h"
#include "app/console/FaderController.h"
#include "app/console/PopupMenuBoxController2.h"
#include "app/console/QBUtilities.h"
#include "app/console/TextSliderController.h"
#include "app/console/ToggleButtonController.h"
#include "app/core/SetupData.h"
#include "app/mixer/ChStrip.h"
#include "app/mixer/ChUnit.h"
#include "app/mixer/DawMasterArea.h"
#include "app/mixer/DawUnit.h"
#include "app/mixer/EffectModule.h"
#include "app/mixer/MasterUnit.h"
#include "app/mixer/MixerArea.h"
#include "app/mixer/MuteSolo.h"
#include "app/mixer/OutputUnit.h"
#include "app/mixer/P48VModule.h"
#include "app/mixer/SendModule.h"
#include "app/testsupport/ScriptedMessageBoxes.h"
#include "memapi/model/ParamAddress.h"
#include "memapi/testsupport/FakeMemApi.h"

#include <QApplication>
#include <QCursor>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace qb::app;
using namespace qb::test;
using namespace qb::mem;

constexpr int kCtrlShiftHeld = Qt::ControlModifier | Qt::ShiftModifier;

// The areas as the area manager lays them out, over whatever server connect() made.
struct Console {
    // The areas are members here and also children of the parent. Qt deletes a parent's remaining
    // children, so a Console must be destroyed before its parent widget; both fixtures keep to
    // this by declaring the main window first.
    Console(QWidget* parent, SetupData* setup)
        : mixer(parent, setup)
        , dawMaster(parent, setup)
    {
        // The bound values arrive as queued events.
        QApplication::processEvents();
    }
    // Two strips share a unit: channel 3 is the second strip of unit 1. The channel must be 0 to
    // 3, as nothing here checks it.
    ChStrip* strip(int channel) const
    {
        ChUnit* unit = mixer.unit(channel / 2);
        return channel % 2 == 0 ? unit->firstStrip() : unit->secondStrip();
    }
    DawUnit* daw() const { return dawMaster.dawUnit(); }
    MasterUnit* master() const { return dawMaster.masterUnit(); }

    MixerArea mixer;
    DawMasterArea dawMaster;
};

// Runs the areas against the memory server and the simulated device. A write shows in value() at
// once, but it reaches the device later, so the tests poll deviceValue() with pumpUntil().
class StripDevice : public ConsoleDeviceTest {
protected:
    StripDevice()
        : ConsoleDeviceTest("strips")
    {
    }

    void TearDown() override
    {
        NS_QBUtilities::setKeyboardModifiersOverride(std::nullopt);
        // The areas were given a pointer to the setup, so they go before the base fixture takes
        // down its own part.
        console.reset();
        ConsoleDeviceTest::TearDown();
    }

    // Called by the tests rather than from a SetUp(), because a test may need to write parameters
    // after connecting and before the areas exist.
    void build()
    {
        connect({}, &mainWindow);
        console = std::make_unique<Console>(&mainWindow, setup.get());
    }

    QWidget mainWindow;
    std::unique_ptr<Console> console;
};

TEST_F(StripDevice, BuildingTheMasterWritesHallAsTheReverbType)
{
    connect({}, &mainWindow);
    // Starting from 2, PLATE, makes the write visible. Without it a 0 afterwards could simply be
    // the value the server started with.
    write(FxRevType, 0, 2);
    console = std::make_unique<Console>(&mainWindow, setup.get());
    EXPECT_EQ(value(FxRevType, 0), 0);
    EXPECT_EQ(console->master()->reverbTypeSelector()->currentIndex(), 0);
    EXPECT_TRUE(pumpUntil([&] { return deviceValue("FxRevType", 0) == 0; }));
}

// A selector of the console as the user meets it: the drop-down box at its place, its entries,
// and what choosing one changes (through the box's binding when it has one).
struct SelectorCase {
    const char* name;
    // A function, not a pointer, because the table is made before any console exists. The geometry
    // below is in this owner's coordinates.
    std::function<QWidget*(const Console&)> owner;
    QRect geometry;
    std::vector<const char*> entries;
    int entry;
    const char* boundParameter; // the device's name; null: a display-only box
    std::uint16_t boundKind;
    std::function<bool(const SetupData&)> chosen;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SelectorCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const SelectorCase& c, std::ostream* os)
{
    *os << c.name;
}

class StripSelector : public StripDevice, public testing::WithParamInterface<SelectorCase> { };

TEST_P(StripSelector, IsADropDownBoxWhoseChosenEntryReachesTheDevice)
{
    const SelectorCase& c = GetParam();
    build();
    QWidget* owner = c.owner(*console);
    // Looks the box up by position, as a mouse would find it. For the reverb type the centre of
    // (12, 132, 43, 11) is (33, 137). The cast gives null both for an empty place and for another
    // kind of widget, hence the assertion before the box is used.
    auto* box = qobject_cast<PopupMenuBoxController2*>(owner->childAt(c.geometry.center()));
    ASSERT_NE(box, nullptr) << "no drop-down box at " << c.geometry.x() << "," << c.geometry.y();
    EXPECT_EQ(box->geometry(), c.geometry);
    // Must stop the test on a mismatch, since the loop below indexes c.entries with the box's own
    // count.
    ASSERT_EQ(box->count(), int(c.entries.size()));
    for (int i = 0; i < box->count(); ++i)
        EXPECT_EQ(box->itemText(i), QString::fromLatin1(c.entries[std::size_t(i)]));
    EXPECT_EQ(box->background, QColor(Qt::black));
    EXPECT_EQ(box->textColour, QColor(Qt::white));
    EXPECT_EQ(box->listHighlightBackground, QColor(16, 155, 190));
    EXPECT_EQ(box->listBackground, QColor(204, 204, 204));

    ASSERT_TRUE(chooseEntry(box, c.entry));
    EXPECT_EQ(box->currentIndex(), c.entry);
    EXPECT_TRUE(pumpUntil([&] { return box->popup() == nullptr; })) << "the list closes on the choice";
    if (c.boundParameter) {
        // The server holds the choice as soon as the box has written it, so no waiting is needed
        // here, unlike for the device below.
        EXPECT_EQ(value(c.boundKind, 0), c.entry);
        // Through the server on to the device.
        EXPECT_TRUE(pumpUntil([&] { return deviceValue(c.boundParameter, 0) == c.entry; }));
    } else {
        EXPECT_FALSE(box->isBound());
    }
    EXPECT_TRUE(c.chosen(*setup));
}

// The reverb type needs no further check because its bound parameter is compared already. The
// insert point also checks that channel 3 stays at 0, as an unlinked neighbour must. In the effect
// types entry 0 is the channel strip and the rest count from Clean, so entry 3, Lead, gives kind 1
// and type index 3 - 1 = 2.
INSTANTIATE_TEST_SUITE_P(Table, StripSelector,
    testing::Values(SelectorCase { "ReverbType", [](const Console& c) -> QWidget* { return c.master(); },
                        QRect(12, 132, 43, 11), { "HALL", "ROOM", "PLATE" }, 2, "FxRevType", FxRevType,
                        [](const SetupData&) { return true; } },
        SelectorCase { "InsertPoint", [](const Console& c) -> QWidget* { return c.strip(2); },
            QRect(3, 88, 43, 11), { "INS.FX", "MON.FX" }, 1, nullptr, 0,
            [](const SetupData& s) { return s.fxInsPoint(2) == 1 && s.fxInsPoint(3) == 0; } },
        SelectorCase { "EffectType", [](const Console& c) -> QWidget* { return c.strip(2)->effectModule(); },
            QRect(1, 28, 44, 11), { "Ch.Strip", "Clean", "Crunch", "Lead", "Drive" }, 3, nullptr, 0,
            [](const SetupData& s) { return s.chFxKind(2) == 1 && s.chFxTypeIndex(2) == 2; } }),
    [](const testing::TestParamInfo<SelectorCase>& info) { return std::string(info.param.name); });

TEST_F(StripDevice, ControlsShowTheDevicesValues)
{
    build();
    control("set ChSendMixBus1Level 2 40");
    control("set HaP48VOnf 0 1");
    // The simulator's change reaches the server, then the fader and its read-out.
    EXPECT_TRUE(pumpUntil([&] { return console->strip(2)->fader()->value() == 40; }));
    EXPECT_TRUE(pumpUntil([&] { return console->strip(2)->faderReadOut()->value() == 40; }));
    // Both phantom-power indicators follow device channel 0.
    EXPECT_TRUE(
        pumpUntil([&] { return console->strip(0)->p48v()->isLit() && console->strip(1)->p48v()->isLit(); }));
    // Strips 2 and 3 belong to the second unit; strip 2 has no phantom-power indicator, so p48v()
    // can return null.
    EXPECT_EQ(console->strip(2)->p48v(), nullptr);
}

TEST_F(StripDevice, SoloOnAStripSwitchesTheOthersOffThroughTheModel)
{
    build();
    clickMiddle(console->strip(1)->soloButton());
    EXPECT_EQ(value(ChSendMixBus1SoloOnf, 1), 1);
    EXPECT_EQ(value(ChSendMixBus1Onf, 1), 1);
    for (std::uint16_t c : { 0, 2, 3 })
        EXPECT_EQ(value(ChSendMixBus1Onf, c), 0) << c;
    EXPECT_EQ(value(DawSendMixBus1Onf, 0), 0);
    // The server already holds the new on-states, but the bound buttons learn of them through
    // queued events. The mute button shows the inverse of the parameter: on 0 is checked.
    QApplication::processEvents();
    EXPECT_TRUE(console->strip(0)->muteButton()->isChecked()) << "shown muted";

    // The DAW was switched off by the solo, so this click unmutes it. During a solo that sets its
    // solo parameter as well as its on parameter.
    clickMiddle(console->daw()->muteButton()); // the DAW joins the solo
    EXPECT_EQ(value(DawSendMixBus1SoloOnf, 0), 1);
    EXPECT_EQ(value(DawSendMixBus1Onf, 0), 1);
}

TEST_F(StripDevice, CtrlShiftOnAnInputFaderSetsEveryInputButNotTheDaw)
{
    build();
    // Kept from before the gesture, so that the check does not depend on the level the server
    // starts with.
    const int daw = value(DawSendMixBus1Level, 0);
    NS_QBUtilities::setKeyboardModifiersOverride(kCtrlShiftHeld);
    console->strip(2)->fader()->setFaderValue(50, true);
    for (std::uint16_t c = 0; c < 4; ++c)
        EXPECT_EQ(value(ChSendMixBus1Level, c), 50) << c;
    EXPECT_EQ(value(DawSendMixBus1Level, 0), daw);

    // The modifiers are still held. Spreading a level works among the inputs only, so the DAW
    // fader moves alone and the inputs stay at 50.
    console->daw()->fader()->setFaderValue(30, true);
    EXPECT_EQ(value(DawSendMixBus1Level, 0), 30);
    for (std::uint16_t c = 0; c < 4; ++c)
        EXPECT_EQ(value(ChSendMixBus1Level, c), 50) << c;
}

TEST_F(StripDevice, DoubleClickedFadersGoTo103)
{
    build();
    // Both faders are moved to 20 first, so that 103 can only come from the double click, and the
    // events are run so that they show it.
    write(ChSendMixBus1Level, 3, 20);
    write(MasterMixBus1Level, 0, 20);
    QApplication::processEvents();
    // The signal is emitted directly: what is tested is the answer to a double click, not how the
    // fader recognises one.
    Q_EMIT console->strip(3)->fader()->doubleClicked();
    Q_EMIT console->master()->fader()->doubleClicked();
    EXPECT_EQ(value(ChSendMixBus1Level, 3), 103);
    EXPECT_EQ(value(MasterMixBus1Level, 0), 103);
}

TEST_F(StripDevice, APostPatchFromTheDeviceShowsMonFxAndTheChannelStripType)
{
    build();
    setup->setChFxType(1, 2);
    // The insert goes to the memory interface directly, past the strip's widgets. The selector,
    // the insert point and the on/off button can change only by following the server's
    // notification.
    ASSERT_EQ(setup->memApi()->insertEffect(0, 1, 1), S_OK);
    EXPECT_TRUE(pumpUntil([&] { return console->strip(1)->insertSelector()->currentIndex() == 1; }));
    EXPECT_EQ(setup->fxInsPoint(1), 1);
    EXPECT_EQ(setup->chFxKind(1), 0);
    EXPECT_TRUE(console->strip(1)->effectModule()->onOffButton()->isChecked());

    // Off again: only the module follows.
    ASSERT_EQ(setup->memApi()->removeEffect(0, 1), S_OK);
    EXPECT_TRUE(pumpUntil([&] { return !console->strip(1)->effectModule()->onOffButton()->isChecked(); }));
    // Removing the effect turns the button off but leaves the insert point at MON.FX, so the strip
    // keeps the user's place for the next effect.
    EXPECT_EQ(console->strip(1)->insertSelector()->currentIndex(), 1);
}

TEST_F(StripDevice, MonFxOnALinkedStripWithoutEffectGoesToItsPartnerToo)
{
    build();
    write(ChPairOnf, 0, 1);
    // No effect is inserted, so there is nothing for the server to move; the choice lives in the
    // setup. The link makes it apply to both channels at once, whereas the unlinked pair in the
    // selector table changes one channel only.
    ASSERT_TRUE(chooseEntry(console->strip(0)->insertSelector(), 1));
    EXPECT_EQ(setup->fxInsPoint(0), 1);
    EXPECT_EQ(setup->fxInsPoint(1), 1);
    EXPECT_EQ(console->strip(1)->insertSelector()->currentIndex(), 1);
}

TEST_F(StripDevice, APickedInsertPointMovesTheInsertedEffect)
{
    build();
    ASSERT_EQ(setup->memApi()->insertEffect(0, 0, 0), S_OK);
    // Lets the strip learn of the inserted effect before the choice is made.
    QApplication::processEvents();
    ASSERT_TRUE(chooseEntry(console->strip(0)->insertSelector(), 1));
    EXPECT_EQ(setup->fxInsPoint(0), 1);
    // Both patches are read to show a move and not a copy: the pre patch must be back at 0,
    // meaning no effect, and the post patch taken. Which non-zero value it holds is left open.
    EXPECT_EQ(value(ChFxInsPrePatch, 0), 0);
    EXPECT_NE(value(ChFxInsPostPatch, 0), 0);
}

TEST_F(StripDevice, TheDevicesLinkChecksTheButtonAndHidesTheSecondModule)
{
    build();
    control("set ChPairOnf 0 1");
    EXPECT_TRUE(pumpUntil([&] { return console->mixer.unit(0)->linkButton()->isChecked(); }));
    EXPECT_TRUE(console->strip(1)->effectModule()->isHidden());
    EXPECT_EQ(console->strip(0)->effectModule()->typeMenu()->count(), 1);
    // Checking the button in answer to the device must not write the link back in another state,
    // so the server still holds 1.
    EXPECT_EQ(value(ChPairOnf, 0), 1);

    control("set ChPairOnf 0 0");
    EXPECT_TRUE(pumpUntil([&] { return !console->mixer.unit(0)->linkButton()->isChecked(); }));
    EXPECT_FALSE(console->strip(1)->effectModule()->isHidden());
}

TEST_F(StripDevice, TheMasterEditorButtonFollowsTheReverbWindowOfChannelSix)
{
    build();
    ToggleButtonController* editor = console->master()->editorButton();
    struct Step {
        int channel;
        int state;
        bool enabled;
        bool checked;
    };
    // The steps share one button, so their order counts. State 1 enables it, 2 also checks it, and
    // 0 disables and unchecks it. The third step is for channel 0 and must be ignored: the button
    // keeps the enabled and checked state of the second step, although state 0 would clear it for
    // channel 6.
    const Step steps[]
        = { { 6, 1, true, false }, { 6, 2, true, true }, { 0, 0, true, true }, { 6, 0, false, false } };
    for (const Step& s : steps) {
        console->master()->slotEffectEditValueChanged(s.channel, s.state);
        EXPECT_EQ(editor->isEnabled(), s.enabled) << s.channel << "/" << s.state;
        EXPECT_EQ(editor->isChecked(), s.checked) << s.channel << "/" << s.state;
    }
}

TEST_F(StripDevice, PressingTheMixTabOutsideTheMixerViewShowsNoOutline)
{
    build();
    setup->setViewType(1);
    OutputUnit* output = console->dawMaster.outputUnit();
    ToggleButtonController* tab = output->tabs()->buttons().at(0);
    press(tab, middle(tab));
    EXPECT_EQ(output->outlinePage(), nullptr);
    // Ends the first press, so that the one below starts a new gesture in the other view.
    release(tab, middle(tab));

    // In view type 0 the same press does create the outline page. It lasts until the release,
    // which must also leave no drag behind.
    setup->setViewType(0);
    press(tab, middle(tab));
    ASSERT_NE(output->outlinePage(), nullptr);
    EXPECT_EQ(output->outlinePage()->outline(), TabPage::outlineFor(0));
    release(tab, middle(tab));
    EXPECT_EQ(output->outlinePage(), nullptr);
    EXPECT_FALSE(output->isDragging());
}

// Over the recording fake: the modifier writes that repeat a value (the server shows a
// repeated write as no change), and routings the device's one mix never takes.
class FakeConsole : public testing::Test {
protected:
    // Builds the setup with the fake in place of a server and a real MuteSolo, then the areas over
    // it.
    void SetUp() override
    {
        SetupDataParts parts;
        parts.createServer = [this](IQBMemAPI*& memApi, IModelService*& model) {
            // By the COM rules QueryInterface adds a reference for the caller, so the setup gets
            // references of its own to both interfaces of the one fake.
            api.QueryInterface(IID_IQBMemAPI, reinterpret_cast<void**>(&memApi));
            api.QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model));
            return true;
        };
        parts.muteSolo = [](SetupData& data) { return std::make_unique<MuteSolo>(&data); };
        setup = std::make_unique<SetupData>(nullptr, parts);
        console = std::make_unique<Console>(&mainWindow, setup.get());
        // Building the areas writes too, the reverb type for one. Dropping those calls leaves only
        // what a test's own gesture wrote.
        api.clearCalls();
    }

    void TearDown() override { NS_QBUtilities::setKeyboardModifiersOverride(std::nullopt); }

    // (op, address, channel, value) of every write.
    std::vector<std::string> writes()
    {
        std::vector<std::string> out;
        // setValueAllChannels also begins with setValue but has no channel among its arguments, so
        // it is kept out of the first branch and gets two numbers instead of three. A fader write
        // reads "setValue 10 2 90": address 10, channel 2, value 90.
        for (const FakeMemCall& call : api.calls())
            if (call.op.rfind("setValue", 0) == 0 && call.op != "setValueAllChannels")
                out.push_back(call.op + " " + std::to_string(call.args.at(0)) + " "
                    + std::to_string(call.args.at(1)) + " " + std::to_string(call.args.at(2)));
            else if (call.op == "setValueAllChannels")
                out.push_back(
                    call.op + " " + std::to_string(call.args.at(0)) + " " + std::to_string(call.args.at(1)));
        return out;
    }

    // The order of these members matters, as they are destroyed from the last to the first: the
    // areas before the setup and the window they use, and the fake last, when nobody holds its
    // interfaces any more.
    FakeMemApi api;
    QWidget mainWindow;
    std::unique_ptr<SetupData> setup;
    std::unique_ptr<Console> console;
};

TEST_F(FakeConsole, AltWritesTheLevelOnceMore)
{
    NS_QBUtilities::setKeyboardModifiersOverride(Qt::AltModifier);
    console->strip(2)->fader()->setFaderValue(90, true);
    const std::vector<std::string> all = writes();
    // Needed before end() - 2 below. Only the last two writes are compared, so the strip may write
    // something else ahead of them; the master's fader must write exactly two.
    ASSERT_GE(all.size(), 2u);
    const std::vector<std::string> level { "setValue 10 2 90", "setValueNoIndex 10 2 90" };
    EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()), level);

    api.clearCalls();
    console->master()->fader()->setFaderValue(80, true);
    EXPECT_EQ(writes(), (std::vector<std::string> { "setValue 21 0 80", "setValueNoIndex 21 0 80" }));
}

TEST_F(FakeConsole, AltMutingTheMasterWritesItsOnParameterAgain)
{
    // The master must be on for the click to mute it. The write is made on the fake itself, the
    // events bring it to the button, and clearCalls() then drops it from the record.
    api.setValue(MasterMixBus1Onf, 0, 1, 0, 0, true);
    QApplication::processEvents();
    ASSERT_FALSE(console->master()->muteButton()->isChecked());
    api.clearCalls();
    NS_QBUtilities::setKeyboardModifiersOverride(Qt::AltModifier);
    clickMiddle(console->master()->muteButton());
    const std::vector<std::string> all = writes();
    ASSERT_FALSE(all.empty());
    // Here the repeated write comes first and the button's own second, the reverse of the faders.
    // Both carry 0, the off state of the on parameter.
    EXPECT_EQ(all, (std::vector<std::string> { "setValueNoIndex 20 0 0", "setValue 20 0 0" }));
}

TEST_F(FakeConsole, WithoutModifiersAFaderWritesOnce)
{
    NS_QBUtilities::setKeyboardModifiersOverride(0);
    console->strip(1)->fader()->setFaderValue(64, true);
    const std::vector<std::string> all = writes();
    // Matches on address, channel and value and not on the operation, so an extra setValueNoIndex
    // with the same numbers would be counted as a second write.
    EXPECT_EQ(std::count_if(
                  all.begin(), all.end(), [](const std::string& w) { return w.find(" 10 1 64") != w.npos; }),
        1);
}

TEST_F(FakeConsole, TheSendIsMaskedWhileTheReverbGoesToAnotherMix)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(console->strip(c)->sendModule()->isMaskHidden()) << c;
    QApplication::processEvents();
    EXPECT_TRUE(console->master()->sendButton()->isChecked());

    api.changeFromDevice(PatchFxSend, 0, 1);
    // The change arrives on the fake's device thread. Once that has finished, the widgets still
    // have to get it through the event loop, hence the pumpUntil() that follows.
    ASSERT_TRUE(api.waitForDeviceThread());
    EXPECT_TRUE(pumpUntil([&] {
        for (int c = 0; c < 4; ++c)
            if (console->strip(c)->sendModule()->isMaskHidden())
                return false;
        return true;
    }));
    EXPECT_TRUE(pumpUntil([&] { return !console->master()->sendButton()->isChecked(); }));

    // The master's send button routes the reverb back to the shown mix.
    clickMiddle(console->master()->sendButton());
    EXPECT_EQ(api.storedValue(PatchFxSend, 0), 0);
    EXPECT_TRUE(console->master()->sendButton()->isChecked());
    EXPECT_TRUE(pumpUntil([&] { return console->strip(3)->sendModule()->isMaskHidden(); }));

    // Clicking the checked button keeps the send where it is and the button checked.
    api.clearCalls();
    clickMiddle(console->master()->sendButton());
    // The click writes the same routing once more, value 0, and the button ends up checked
    // although a click normally toggles it. The record is needed here because the stored value
    // does not change.
    EXPECT_EQ(writes(), (std::vector<std::string> { "setValue 85 0 0" }));
    EXPECT_TRUE(console->master()->sendButton()->isChecked());
}

TEST_F(FakeConsole, OnlyTheDevicesMixRebindsAndRoutesMeters)
{
    // Index 1 would name the next parameter of each mix-1 kind: nothing moves.
    for (int output : { 1, 2, -1 }) {
        console->strip(0)->slotOutputChannelChanged(output);
        console->daw()->slotOutputChannelChanged(output);
        console->master()->slotOutputChannelChanged(output);
    }
    // The rejected indexes must leave no trace: nothing written, and the controls still on the
    // addresses of the first mix.
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(console->strip(0)->fader()->address(), ChSendMixBus1Level);
    EXPECT_EQ(console->strip(0)->muteButton()->address(), ChSendMixBus1Onf);
    EXPECT_EQ(console->strip(0)->panReadOut()->address(), ChSendMixBus1Pan);
    EXPECT_EQ(console->daw()->fader()->address(), DawSendMixBus1Level);
    EXPECT_EQ(console->master()->muteButton()->address(), MasterMixBus1Onf);
    EXPECT_EQ(console->master()->reverbReturnReadOut()->address(), FxRevBus1Level);

    // Index 0 is the device's own mix. It is accepted even though it is already shown, so the two
    // routing writes are made again while the faders keep their address.
    console->daw()->slotOutputChannelChanged(0);
    console->master()->slotOutputChannelChanged(0);
    EXPECT_EQ(writes(), (std::vector<std::string> { "setValue 83 0 0", "setValue 84 0 0" }));
    EXPECT_EQ(console->master()->fader()->address(), MasterMixBus1Level);
}

TEST_F(FakeConsole, DraggingTheMixTabShowsTheClosedHandUntilTheRelease)
{
    ScriptedMessageBoxes boxes;
    OutputUnit* output = console->dawMaster.outputUnit();
    ToggleButtonController* tab = output->tabs()->buttons().at(0);
    const QPoint start = tab->mapToGlobal(QPoint(tab->width() / 2, tab->height() / 2));
    QCursor::setPos(start);
    // The test moves the real pointer, so it stops here on a platform that does not keep the
    // position set.
    ASSERT_EQ(QCursor::pos(), start) << "the platform keeps no pointer position";
    press(tab, middle(tab));
    ASSERT_NE(output->outlinePage(), nullptr);

    // Qt's start distance tells a drag from a click that moved a little. Going 4 pixels beyond it
    // makes this move count as a drag.
    const QPoint away(QApplication::startDragDistance() + 4, 0);
    QCursor::setPos(start + away);
    move(tab, tab->mapFromGlobal(start + away));
    EXPECT_TRUE(output->isDragging());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);

    release(tab, middle(tab));
    EXPECT_EQ(output->outlinePage(), nullptr);
    EXPECT_FALSE(output->isDragging());
    // Qt keeps override cursors on a stack for the whole application. One left behind would stay
    // for the tests that follow, so null shows that the drag removed its own.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(boxes.shown().empty()) << "one tab: nothing to copy to";
}

TEST_F(FakeConsole, MouseSettingsReachEveryKnobAndFader)
{
    // The areas exist already, so this tests that a changed setting reaches live controls. No
    // events are run in between: the change must arrive during the call.
    setup->setKnobMouseControl(1);
    setup->setSliderMouseControl(FaderController::kJump);
    for (CDial* dial : console->mixer.findChildren<CDial*>())
        EXPECT_EQ(dial->dragMode(), CDial::kLinear);
    for (CDial* dial : console->dawMaster.findChildren<CDial*>())
        EXPECT_EQ(dial->dragMode(), CDial::kLinear);
    for (FaderController* fader : console->mixer.findChildren<FaderController*>())
        EXPECT_EQ(fader->sliderMode(), FaderController::kJump);
    for (FaderController* fader : console->dawMaster.findChildren<FaderController*>())
        EXPECT_EQ(fader->sliderMode(), FaderController::kJump);
    // Going back shows that the knobs follow later changes too, with 0 for circular and 1 for
    // linear dragging.
    setup->setKnobMouseControl(0);
    for (CDial* dial : console->mixer.findChildren<CDial*>())
        EXPECT_EQ(dial->dragMode(), CDial::kCircular);
}

} // namespace
