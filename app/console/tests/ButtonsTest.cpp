// Push, toggle and simple toggle buttons and the button group: the strip row drawn in every
// state (frame-coded strips), what each gesture emits and writes, and that a device change is
// shown without being written back.
#include "app/console/ButtonGroup.h"
#include "app/console/PushButtonController.h"
#include "app/console/ToggleButtonController.h"
#include "memapi/testsupport/FakeMemApi.h"

#include "app/console/testsupport/WidgetKit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QWidget>

namespace qb::app {
namespace {

using test::drawnFrame;

// Paints buttons from strips whose frames can be told apart and reads back which frame was drawn,
// while signal spies and the fake server's call log show what a gesture did. Mouse events go
// straight to the button, so no window has to be shown. A device change takes three steps:
// changeFromDevice, waitForDeviceThread, then sendPostedEvents to hand it to the button. The plain
// toggle acts at the release and the simple toggle at the press, and the group builds on the
// signals of the plain one.
constexpr QPoint kInside(5, 5);
// Well past the right edge of the 20 wide buttons, but on the same height.
constexpr QPoint kOutside(200, 5);

class ButtonsTest : public testing::Test {
protected:
    // The server outlives the controls bound to it.
    test::FakeMemApi fake;
    // Declared after the server, so it is destroyed first and takes its remaining child buttons
    // with it while the server still exists.
    QWidget parent;
};

// The flag tells how many frames the image holds: 4 with a disabled frame, 3 without. A 40 tall
// strip of 4 gives a height of 10, a 36 tall strip of 3 gives 12.
TEST_F(ButtonsTest, ButtonsAreAsTallAsOneFrame)
{
    const PushButtonController four(&parent, QPoint(3, 4), test::savedFrameStrip(20, 10, 4), true);
    EXPECT_EQ(four.geometry(), QRect(3, 4, 20, 10));
    const ToggleButtonController three(&parent, QPoint(0, 0), test::savedFrameStrip(22, 12, 3), false);
    EXPECT_EQ(three.size(), QSize(22, 12));
    // An image that cannot be loaded gives an empty button, not a failure.
    const PushButtonController missing(&parent, QPoint(0, 0), QStringLiteral(":/no/such.png"), true);
    EXPECT_EQ(missing.size(), QSize(0, 0));
}

// One drawing case for both the push and the toggle button. disabledFrame picks a strip of 4 or 3
// frames, and row is the expected frame counted from the top. draggedOut is used together with
// pressed, since a move without a held button is no drag.
struct RowCase {
    const char* name;
    bool disabledFrame;
    bool enabled;
    bool pressed;
    bool draggedOut;
    int row;
};

class PushButtonRowTest : public ButtonsTest, public testing::WithParamInterface<RowCase> { };

TEST_P(PushButtonRowTest, DrawsTheRowOfItsState)
{
    const RowCase& c = GetParam();
    PushButtonController button(
        &parent, QPoint(0, 0), test::savedFrameStrip(20, 10, c.disabledFrame ? 4 : 3), c.disabledFrame);
    if (c.pressed)
        test::press(&button, kInside);
    if (c.draggedOut)
        test::move(&button, kOutside);
    // Comes after the gesture, because a disabled button would not take the press.
    button.setEnabled(c.enabled);
    EXPECT_EQ(drawnFrame(&button), c.row);
}

// A push button uses row 0 at rest, 2 while held and 3 when disabled; without a disabled frame it
// falls back to 0. The names become part of the test names, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(States, PushButtonRowTest,
    testing::Values(RowCase { "Normal", true, true, false, false, 0 },
        RowCase { "Pressed", true, true, true, false, 2 },
        RowCase { "DraggedOut", true, true, true, true, 0 },
        RowCase { "DisabledWithFrame", true, false, false, false, 3 },
        RowCase { "DisabledWithoutFrame", false, false, false, false, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonsTest, PushButtonClicksOnlyWhenReleasedWhereItWasPressed)
{
    PushButtonController button(&parent, QPoint(0, 0), test::savedFrameStrip(20, 10, 4), true);
    // Bound so that a write would show up in the call log; the test ends by checking that there is
    // none.
    button.bindParameter(5, 0, &fake);
    QStringList order;
    QObject::connect(&button, &PushButtonController::pressed, [&] { order << QStringLiteral("pressed"); });
    QObject::connect(&button, &PushButtonController::released, [&] { order << QStringLiteral("released"); });
    // clicked exists with and without the button as argument, so the overload has to be picked by
    // hand.
    QObject::connect(
        &button, qOverload<>(&PushButtonController::clicked), [&] { order << QStringLiteral("clicked"); });
    QSignalSpy clickedThis(&button, qOverload<PushButtonController*>(&PushButtonController::clicked));
    test::press(&button, kInside);
    test::release(&button, kInside);
    EXPECT_EQ(order,
        QStringList({ QStringLiteral("pressed"), QStringLiteral("released"), QStringLiteral("clicked") }));
    ASSERT_EQ(clickedThis.count(), 1);
    EXPECT_EQ(clickedThis.at(0).at(0).value<PushButtonController*>(), &button);

    // Out and back in does not press it again: the release clicks nothing.
    order.clear();
    test::press(&button, kInside);
    test::move(&button, kOutside);
    test::move(&button, kInside);
    test::release(&button, kInside);
    // Leaving the button ends the press for good. Neither released nor clicked follows, although
    // the mouse button comes up inside.
    EXPECT_EQ(order, QStringList({ QStringLiteral("pressed") }));
    EXPECT_TRUE(test::writtenValues(fake).empty());
}

class ToggleButtonRowTest : public ButtonsTest, public testing::WithParamInterface<RowCase> { };

TEST_P(ToggleButtonRowTest, DrawsTheRowOfItsState)
{
    const RowCase& c = GetParam();
    ToggleButtonController button(
        &parent, QPoint(0, 0), test::savedFrameStrip(20, 10, c.disabledFrame ? 4 : 3), c.disabledFrame);
    // The checked state is read from the case name: "PressedOn" contains "On", "PressedOff" does
    // not. Renaming a case can therefore change what it tests.
    button.setChecked(std::string(c.name).find("On") != std::string::npos);
    if (c.pressed)
        test::press(&button, kInside);
    if (c.draggedOut)
        test::move(&button, kOutside);
    button.setEnabled(c.enabled);
    EXPECT_EQ(drawnFrame(&button), c.row);
}

// Held wins over checked, so both pressed cases draw row 2, and dragging out brings back row 1 of
// the checked state. A disabled button without a frame of its own draws row 0 even when it is on.
INSTANTIATE_TEST_SUITE_P(States, ToggleButtonRowTest,
    testing::Values(RowCase { "Off", true, true, false, false, 0 },
        RowCase { "On", true, true, false, false, 1 }, RowCase { "PressedOff", true, true, true, false, 2 },
        RowCase { "PressedOn", true, true, true, false, 2 },
        RowCase { "PressedOnDraggedOut", true, true, true, true, 1 },
        RowCase { "DisabledOnWithFrame", true, false, false, false, 3 },
        RowCase { "DisabledOnWithoutFrame", false, false, false, false, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonsTest, ToggleButtonWritesOnTheReleaseInsideAndCancelsOutside)
{
    ToggleButtonController button(&parent, QPoint(0, 0), test::savedFrameStrip(20, 10, 3), false);
    button.bindParameter(3, 1, &fake);
    // Takes in the first value queued by binding before the spies exist and the gestures start.
    QCoreApplication::sendPostedEvents();
    QSignalSpy toggled(&button, &ToggleButtonController::toggled);
    QSignalSpy released(&button, &ToggleButtonController::released);
    QSignalSpy clicked(&button, &ToggleButtonController::clicked);

    test::press(&button, kInside);
    EXPECT_TRUE(test::writtenValues(fake).empty()) << "nothing is written at the press";
    test::release(&button, kInside);
    EXPECT_TRUE(button.isChecked());
    EXPECT_EQ(test::writtenValues(fake), std::vector<int>({ 1 }));
    EXPECT_EQ(toggled.count(), 1);
    EXPECT_EQ(clicked.count(), 1);

    test::press(&button, kInside);
    test::move(&button, kOutside);
    test::release(&button, kOutside);
    EXPECT_TRUE(button.isChecked());
    EXPECT_EQ(test::writtenValues(fake), std::vector<int>({ 1 }));
    EXPECT_EQ(toggled.count(), 1);
    // The cancelled gesture still emits released, so the count is 2, while toggled and the written
    // values stay as the first click left them.
    EXPECT_EQ(released.count(), 2);
}

TEST_F(ButtonsTest, InvertedButtonShowsOnForZeroAndWritesZeroWhenSwitchedOn)
{
    // Stored 1 shows as off. The press switches on and writes 0, and the later device value 1
    // shows as off again.
    fake.setStoredValue(8, 2, 1);
    SimpleToggleButtonController mute(&parent, QPoint(0, 0), test::savedFrameStrip(20, 10, 3), false);
    mute.setInvertValue(true);
    mute.bindParameter(8, 2, &fake);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(mute.isChecked());
    test::press(&mute, kInside);
    EXPECT_TRUE(mute.isChecked());
    EXPECT_EQ(test::writtenValues(fake), std::vector<int>({ 0 }));
    // The write's own echo, and a later device change, show without a write.
    fake.clearCalls();
    // Delivers the echo of the written 0 before the device sends its 1.
    QCoreApplication::sendPostedEvents();
    fake.changeFromDevice(8, 2, 1);
    ASSERT_TRUE(fake.waitForDeviceThread());
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(mute.isChecked());
    EXPECT_TRUE(test::writtenValues(fake).empty());
}

// The check and the drawn frame follow the device, yet toggled stays silent; code listening to
// toggled hears of the user's clicks, not of the device.
TEST_F(ButtonsTest, DeviceChangesAreShownWithTheSignalsBlocked)
{
    ToggleButtonController button(&parent, QPoint(0, 0), test::savedFrameStrip(20, 10, 3), false);
    button.bindParameter(2, 0, &fake);
    QCoreApplication::sendPostedEvents();
    QSignalSpy toggled(&button, &ToggleButtonController::toggled);
    fake.changeFromDevice(2, 0, 1);
    ASSERT_TRUE(fake.waitForDeviceThread());
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(button.isChecked());
    EXPECT_EQ(drawnFrame(&button), 1);
    EXPECT_EQ(toggled.count(), 0);
    EXPECT_TRUE(test::writtenValues(fake).empty());
}

// The first press writes 1 and the release adds nothing. The double click then switches off and on
// again, which gives 1, 0, 1. Qt reports the second press of a double click as an event of its
// own, so a button that handled just plain presses would miss one toggle.
TEST_F(ButtonsTest, SimpleToggleWritesAtThePressAndADoubleClickTogglesTwice)
{
    SimpleToggleButtonController solo(&parent, QPoint(0, 0), test::savedFrameStrip(20, 10, 3), false);
    solo.bindParameter(7, 0, &fake);
    QCoreApplication::sendPostedEvents();
    QSignalSpy released(&solo, &ToggleButtonController::released);
    test::press(&solo, kInside);
    EXPECT_EQ(test::writtenValues(fake), std::vector<int>({ 1 }));
    EXPECT_EQ(drawnFrame(&solo), 1);
    test::release(&solo, kInside);
    EXPECT_EQ(released.count(), 0);
    test::doubleClick(&solo, kInside);
    EXPECT_EQ(test::writtenValues(fake), std::vector<int>({ 1, 0, 1 }));
    EXPECT_TRUE(solo.isChecked());
}

TEST_F(ButtonsTest, SimpleToggleDrawsWholeButtonRowsAndItsDisabledColumn)
{
    // A strip twice as wide as the button: column 1 is the disabled look.
    SimpleToggleButtonController wide(&parent, QPoint(0, 0), test::savedFrameStrip(20, 10, 3, 2), false);
    // Half the width of the 40 wide image, which is what makes the second column count.
    wide.resize(20, 10);
    wide.setChecked(true);
    EXPECT_EQ(drawnFrame(&wide), 1);
    wide.setEnabled(false);
    // Column 1, row 1: the thousands carry the column, and the row of the checked state is kept
    // when the button is disabled.
    EXPECT_EQ(drawnFrame(&wide), 1001);
    // As wide as its image, the column stays 0.
    SimpleToggleButtonController narrow(&parent, QPoint(0, 0), test::savedFrameStrip(20, 10, 3), false);
    narrow.setEnabled(false);
    EXPECT_EQ(drawnFrame(&narrow), 0);
}

// Three plain toggles side by side, numbered in the order they are added, with button 0 on at the
// start. The group is a member of the derived fixture and so is destroyed before the parent that
// owns the buttons.
class ButtonGroupTest : public ButtonsTest {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i) {
            buttons[i] = new ToggleButtonController(
                &parent, QPoint(30 * i, 0), test::savedFrameStrip(20, 10, 4), true);
            group.addButton(buttons[i]);
        }
        // Adding the same button again must not give it a second index; the first test counts 3
        // buttons.
        group.addButton(buttons[1]); // once only
        // Done before a test creates its spies, so this change is not counted.
        group.setCheckedButton(0);
    }
    // Needs both halves, because the plain toggle changes at the release.
    void click(int i)
    {
        test::press(buttons[i], kInside);
        test::release(buttons[i], kInside);
    }

    ButtonGroup group { nullptr };
    ToggleButtonController* buttons[3] {};
};

TEST_F(ButtonGroupTest, ClickingAnotherButtonMovesTheCheckSilently)
{
    ASSERT_EQ(group.buttons().size(), 3);
    QSignalSpy changed(&group, &ButtonGroup::buttonChanged);
    QSignalSpy firstToggled(buttons[0], &ToggleButtonController::toggled);
    click(2);
    EXPECT_FALSE(buttons[0]->isChecked());
    EXPECT_TRUE(buttons[2]->isChecked());
    // The button that loses the check emits nothing, so listeners hear one buttonChanged with the
    // new index instead of two toggles.
    EXPECT_EQ(firstToggled.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(group.currentIndex(), 2);
}

TEST_F(ButtonGroupTest, ClickingTheCurrentButtonLeavesItOnAndTheGroupQuiet)
{
    QSignalSpy changed(&group, &ButtonGroup::buttonChanged);
    QSignalSpy toggled(buttons[0], &ToggleButtonController::toggled);
    QSignalSpy clicked(buttons[0], &ToggleButtonController::clicked);
    QSignalSpy pressed(&group, &ButtonGroup::buttonPressed);
    click(0);
    EXPECT_TRUE(buttons[0]->isChecked());
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(toggled.count(), 1);
    // The button first switches itself off and reports false; the group then checks it again
    // without a signal. That is why one toggled(false) goes with a button that is still on.
    EXPECT_FALSE(toggled.at(0).at(0).toBool());
    EXPECT_EQ(clicked.count(), 1);
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), 0);
}

TEST_F(ButtonGroupTest, SetCheckedButtonAndDeviceChanges)
{
    QSignalSpy changed(&group, &ButtonGroup::buttonChanged);
    // Valid indexes are 0 to 2. Both 5 and -1 are ignored, without a signal.
    group.setCheckedButton(5);
    group.setCheckedButton(-1);
    EXPECT_EQ(changed.count(), 0);
    // Choosing a button from code emits buttonChanged just as a click does.
    group.setCheckedButton(1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(buttons[0]->isChecked());
    // A device change on a grouped button does not reach the group.
    buttons[2]->bindParameter(86, 0, &fake);
    QCoreApplication::sendPostedEvents();
    fake.changeFromDevice(86, 0, 1);
    ASSERT_TRUE(fake.waitForDeviceThread());
    QCoreApplication::sendPostedEvents();
    // The change came in with the signals blocked, so button 2 shows on while the group's index
    // stays at 1.
    EXPECT_TRUE(buttons[2]->isChecked());
    EXPECT_EQ(group.currentIndex(), 1);
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
} // namespace qb::app
