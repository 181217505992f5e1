// The dial: its angle and frame maths (with the degenerate ranges that must not divide by
// zero), the frame drawn for a value and while disabled (frame-coded strips), circular and
// linear drags with fine mode, the wheel, and the controller's writes: Ctrl-click default once,
// and never a device value written back.
#include "app/console/CDial.h"
#include "app/console/DialController.h"
#include "app/console/QBUtilities.h"
#include "memapi/testsupport/FakeMemApi.h"

#include "app/console/testsupport/WidgetKit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QSignalSpy>
#include <QWidget>

namespace qb::app {
namespace {

using test::drawnFrame;

class DialTest : public testing::Test {
protected:
    void TearDown() override { NS_QBUtilities::setKeyboardModifiersOverride(std::nullopt); }
    // A 28 x 28 dial over a frame-coded strip of `frames` rows.
    CDial* makeDial(int frames, int min, int max, double from = -150, double to = 150)
    {
        auto* dial = new CDial(&parent);
        dial->setGeometry(0, 0, 28, 28);
        dial->setCombinedImage(QPixmap::fromImage(test::frameStrip(28, 28, frames)));
        dial->setNSubImages(frames);
        dial->setRange(min, max);
        dial->setMinimumDegree(from);
        dial->setMaximumDegree(to);
        return dial;
    }

    // The server outlives the controls bound to it.
    test::FakeMemApi fake;
    QWidget parent;
};

TEST_F(DialTest, AngleMaths)
{
    EXPECT_DOUBLE_EQ(CDial::normalizeDegrees(-30), 330);
    EXPECT_DOUBLE_EQ(CDial::normalizeDegrees(370), 10);
    EXPECT_DOUBLE_EQ(CDial::wrap(190), -170);
    EXPECT_DOUBLE_EQ(CDial::wrap(-190), 170);
    // The pan dial: -16 to 16 over -90 to +90 degrees.
    CDial* pan = makeDial(121, -16, 16, -90, 90);
    EXPECT_DOUBLE_EQ(pan->span(), 180);
    EXPECT_EQ(pan->valueFromAngle(90), 0);
    EXPECT_EQ(pan->valueFromAngle(0), -16);
    EXPECT_EQ(pan->valueFromAngle(-20), -16);
    EXPECT_EQ(pan->valueFromAngle(400), 16);
    EXPECT_DOUBLE_EQ(pan->angleFromValue(0), 90);
    // 12 o'clock is 90 degrees past the minimum; 9 o'clock is the minimum itself.
    EXPECT_DOUBLE_EQ(pan->angleFromPoint(QPoint(14, 0)), 90);
    EXPECT_NEAR(pan->angleFromPoint(QPoint(0, 14)), 0, 0.01);
    // Just below 9 o'clock lies in the dead zone on the minimum's side, below 3 o'clock on the
    // maximum's.
    EXPECT_LT(pan->angleFromPoint(QPoint(2, 20)), 0);
    EXPECT_GT(pan->angleFromPoint(QPoint(26, 20)), 180);
    EXPECT_DOUBLE_EQ(CDial::normalizeDegrees(pan->minimumDegree() + 180) - 180, -90);
}

TEST_F(DialTest, DegenerateRangesGiveTheFirstFrameAndTheMinimum)
{
    CDial* flat = makeDial(10, 5, 5);
    EXPECT_DOUBLE_EQ(flat->angleFromValue(5), 0);
    EXPECT_EQ(flat->valueFromAngle(100), 5);
    EXPECT_EQ(flat->imageIndex(), 0);
    CDial* noSweep = makeDial(10, 0, 10, 30, 30);
    EXPECT_EQ(noSweep->valueFromAngle(0), 0);
    // One row that is the disabled one: no value frames.
    CDial* noFrames = makeDial(1, 0, 10);
    noFrames->setDisabledImageIndex(0);
    noFrames->setValue(7);
    EXPECT_EQ(drawnFrame(noFrames), -1); // row 1 lies outside the grid: nothing drawn
}

struct FrameCase {
    const char* name;
    int rows;
    int disabledIndex;
    bool inverted;
    bool enabled;
    int value;
    int frame;
};

class DialFrameTest : public DialTest, public testing::WithParamInterface<FrameCase> { };

TEST_P(DialFrameTest, DrawsTheFrameOfTheValue)
{
    const FrameCase& c = GetParam();
    DialController controller(&parent, QRect(0, 0, 28, 28), test::savedFrameStrip(28, 28, c.rows));
    CDial* dial = controller.dial();
    dial->setNSubImages(c.rows);
    dial->setDisabledImageIndex(c.disabledIndex);
    dial->setInverted(c.inverted);
    dial->setRange(0, 99);
    dial->setValue(c.value);
    controller.setEnabled(c.enabled);
    EXPECT_EQ(drawnFrame(&controller), c.frame);
}

INSTANTIATE_TEST_SUITE_P(Frames, DialFrameTest,
    testing::Values(FrameCase { "Minimum", 10, -1, false, true, 0, 0 },
        FrameCase { "Middle", 10, -1, false, true, 55, 5 },
        FrameCase { "Maximum", 10, -1, false, true, 99, 9 },
        FrameCase { "Inverted", 10, -1, true, true, 55, 4 },
        FrameCase { "DisabledFirstRowValuesAfter", 11, 0, false, true, 0, 1 },
        FrameCase { "DisabledFirstRowShown", 11, 0, false, false, 50, 0 },
        FrameCase { "DisabledLastRowValuesBefore", 11, 10, false, true, 99, 9 },
        FrameCase { "DisabledLastRowShown", 11, 10, false, false, 50, 10 },
        FrameCase { "NoDisabledRowKeepsTheValue", 10, -1, false, false, 99, 9 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialTest, ARangeSetAfterTheImageRedrawsTheFrame)
{
    // The pan knob at 0 sits in the middle of -16..16, not at the start of the default range.
    DialController controller(&parent, QRect(0, 0, 28, 28), test::savedFrameStrip(28, 28, 33));
    controller.dial()->setNSubImages(33);
    controller.dial()->setRange(-16, 16);
    EXPECT_EQ(drawnFrame(&controller), 16);
}

TEST_F(DialTest, PaintingOnlyCopiesTheRenderedFrame)
{
    CDial* dial = makeDial(10, 0, 99);
    dial->setValue(40);
    const int renders = dial->renderCount();
    EXPECT_EQ(drawnFrame(dial), 4);
    EXPECT_EQ(drawnFrame(dial), 4);
    EXPECT_EQ(dial->renderCount(), renders);
}

TEST_F(DialTest, CircularDragFollowsThePointerWithoutWrappingAndFineTurnsAQuarter)
{
    CDial* dial = makeDial(121, 0, 120);
    test::press(dial, QPoint(14, 0)); // 12 o'clock: the middle
    EXPECT_EQ(dial->value(), 60);
    test::move(dial, QPoint(27, 14)); // 3 o'clock: 90 degrees on
    EXPECT_EQ(dial->value(), 96);
    // On through the dead zone and round to the left side: clamped at the maximum.
    test::move(dial, QPoint(20, 27));
    test::move(dial, QPoint(8, 27));
    test::move(dial, QPoint(0, 20));
    EXPECT_EQ(dial->value(), 120);
    test::release(dial, QPoint(0, 20));

    dial->setValue(60);
    NS_QBUtilities::setKeyboardModifiersOverride(int(Qt::ShiftModifier));
    test::press(dial, QPoint(27, 14)); // fine: the press does not jump
    EXPECT_EQ(dial->value(), 60);
    test::move(dial, QPoint(14, 27)); // 90 degrees of pointer: 22.5 of knob
    EXPECT_EQ(dial->value(), 69);
    NS_QBUtilities::setKeyboardModifiersOverride(0);
    test::move(dial, QPoint(14, 27)); // Shift let go: the knob follows the pointer again
    EXPECT_EQ(dial->value(), 120); // 6 o'clock, continued from 3 o'clock past the maximum
}

struct LinearCase {
    const char* name;
    int min, max;
    int modifiers;
    int pixels;
    int expected; // from the middle value
};

class DialLinearTest : public DialTest, public testing::WithParamInterface<LinearCase> { };

TEST_P(DialLinearTest, MovesByTheStepOfItsRange)
{
    const LinearCase& c = GetParam();
    CDial* dial = makeDial(121, c.min, c.max);
    dial->setDragMode(CDial::kLinear);
    const int start = (c.min + c.max) / 2;
    dial->setValue(start);
    NS_QBUtilities::setKeyboardModifiersOverride(c.modifiers);
    const QPoint centre(13, 13);
    test::press(dial, QPoint(3, 3));
    EXPECT_EQ(dial->cursor().shape(), Qt::BlankCursor);
    // Each move is counted from the centre, where the pointer is held.
    for (int i = 0; i < c.pixels; ++i)
        test::move(dial, centre + QPoint(0, -1));
    EXPECT_EQ(dial->value() - start, c.expected);
    test::release(dial, centre);
    EXPECT_NE(dial->cursor().shape(), Qt::BlankCursor);
}

INSTANTIATE_TEST_SUITE_P(Ranges, DialLinearTest,
    testing::Values(LinearCase { "PanHalfPerPixel", -16, 16, 0, 5, 2 },
        LinearCase { "PanFineEighth", -16, 16, int(Qt::ShiftModifier), 16, 2 },
        LinearCase { "LevelOnePerPixel", 0, 127, 0, 10, 10 },
        LinearCase { "ClampedAtTheTop", 0, 127, 0, 100, 64 },
        LinearCase { "SmallRangeEighth", 0, 8, 0, 8, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialTest, WheelStepsAccumulateAndTakeTheFocus)
{
    parent.show();
    QApplication::setActiveWindow(&parent);
    CDial* dial = makeDial(121, 0, 127);
    dial->show();
    dial->setValue(10);
    test::wheel(dial, 60, QPoint(5, 5));
    EXPECT_EQ(dial->value(), 10);
    test::wheel(dial, 60, QPoint(5, 5));
    EXPECT_EQ(dial->value(), 11);
    test::wheel(dial, -250, QPoint(5, 5));
    EXPECT_EQ(dial->value(), 9);
    EXPECT_TRUE(dial->hasFocus());
}

TEST_F(DialTest, ControllerWritesUserChangesOnceAndNeverADeviceValue)
{
    fake.setRange(12, -16, 16, true);
    fake.setStoredValue(12, 1, 4);
    DialController pan(&parent, QRect(0, 0, 28, 28), test::savedFrameStrip(28, 28, 121));
    pan.dial()->setNSubImages(121);
    pan.dial()->setRange(-16, 16);
    pan.dial()->setMinimumDegree(-90);
    pan.dial()->setMaximumDegree(90);
    pan.bindParameter(12, 1, &fake);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(pan.dial()->value(), 4);
    EXPECT_TRUE(test::writtenValues(fake).empty());

    test::press(pan.dial(), QPoint(14, 0));
    EXPECT_EQ(test::writtenValues(fake), std::vector<int>({ 0 }));
    QCoreApplication::sendPostedEvents(); // the echo
    EXPECT_EQ(test::writtenValues(fake), std::vector<int>({ 0 }));

    fake.changeFromDevice(12, 1, -7);
    ASSERT_TRUE(fake.waitForDeviceThread());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(pan.dial()->value(), -7);
    EXPECT_EQ(test::writtenValues(fake), std::vector<int>({ 0 }));
}

TEST_F(DialTest, CtrlClickWritesTheDefaultOnceAndDoesNotDrag)
{
    fake.setDefault(11, 64);
    fake.setStoredValue(11, 0, 0); // away from the default, which the fake also starts at
    DialController send(&parent, QRect(0, 0, 28, 28), test::savedFrameStrip(28, 28, 121));
    send.dial()->setNSubImages(121);
    send.dial()->setRange(0, 127);
    send.bindParameter(11, 0, &fake);
    QCoreApplication::sendPostedEvents();
    QSignalSpy changed(&send, &DialController::valueChanged);
    NS_QBUtilities::setKeyboardModifiersOverride(int(Qt::ControlModifier));
    test::press(send.dial(), QPoint(27, 14));
    test::move(send.dial(), QPoint(0, 14));
    EXPECT_EQ(test::writtenValues(fake), std::vector<int>({ 64 }));
    EXPECT_EQ(send.dial()->value(), 64);
    ASSERT_EQ(changed.count(), 1);
    QCoreApplication::sendPostedEvents();
    // Shown already: a second Ctrl-click writes nothing.
    test::press(send.dial(), QPoint(27, 14));
    EXPECT_EQ(test::writtenValues(fake), std::vector<int>({ 64 }));
    EXPECT_EQ(drawnFrame(&send), 60); // 64 of 127 over 121 frames
}

} // namespace
} // namespace qb::app
