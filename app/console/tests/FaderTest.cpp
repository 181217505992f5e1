// The fader: its position maps against QStyle's (and the large-range branch on its own), the
// knob for the inverted range, plain, jump and fine drags with the limit lines, wheel and
// Ctrl-click, that the knob waits for the device while bound, and the fader link written
// before the level.
#include "app/console/FaderController.h"
#include "app/console/QBUtilities.h"
#include "memapi/testsupport/FakeMemApi.h"

#include "app/console/testsupport/WidgetKit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <random>

namespace qb::app {
namespace {

// The console's fader: 16 x 163 with a 27-high knob, so 136 pixels of travel.
constexpr QRect kFaderGeometry(0, 0, 16, 163);

class FaderTest : public testing::Test {
protected:
    // The modifiers override lives outside the fixture, so a Shift or Ctrl left set here would
    // turn the next test's plain drag into a fine one or its press into a reset to the default.
    void TearDown() override { NS_QBUtilities::setKeyboardModifiersOverride(std::nullopt); }
    FaderController* makeFader()
    {
        return new FaderController(&parent, kFaderGeometry, QString(), test::savedFrameStrip(16, 27, 1));
    }

    // The server outlives the controls bound to it.
    test::FakeMemApi fake;
    // Declared after the server, so it is destroyed first and deletes its child faders while the
    // server they are bound to still exists.
    QWidget parent;
};

TEST_F(FaderTest, PositionMapsAgreeWithQStyleInRange)
{
    std::mt19937 random(318);
    for (int i = 0; i < 20000; ++i) {
        const int span = std::uniform_int_distribution<int>(1, 2000)(random);
        // Odd rounds take ranges up to 200, where one value can cover several pixels; even rounds
        // go up to 524287, the last range that is not scaled down.
        const int range = std::uniform_int_distribution<int>(1, i % 2 ? 200 : 524287)(random);
        const int min = std::uniform_int_distribution<int>(-300000, 300000)(random);
        const int max = min + range;
        const int v = std::uniform_int_distribution<int>(min, max)(random);
        const int pos = std::uniform_int_distribution<int>(0, span)(random);
        ASSERT_EQ(FaderController::positionFromValue(min, max, v, span),
            QStyle::sliderPositionFromValue(min, max, v, span, false))
            << min << ".." << max << " v " << v << " span " << span;
        ASSERT_EQ(FaderController::valueFromPosition(min, max, pos, span),
            QStyle::sliderValueFromPosition(min, max, pos, span, false))
            << min << ".." << max << " pos " << pos << " span " << span;
    }
}

TEST_F(FaderTest, LargeRangesScaleDownBeforeMultiplying)
{
    // Above 524287 the value and the range lose their low 13 bits first.
    const int max = 1 << 20;
    // 1 << 20 becomes 128 and 1 << 19 becomes 64, so 64 x 136 / 128 = 68.
    EXPECT_EQ(FaderController::positionFromValue(0, max, 1 << 19, 136), 68);
    // max - 1 becomes 127, and 127 x 136 / 128 = 134.9 is cut to 134.
    EXPECT_EQ(FaderController::positionFromValue(0, max, max - 1, 136), 134);
    EXPECT_EQ(FaderController::positionFromValue(0, max, 8191, 136), 0);
    // This range is 1 << 31, one more than a signed 32-bit int holds, so the difference needs
    // unsigned or wider arithmetic; scaled, it is 131072 x 1000 / 262144 = 500.
    EXPECT_EQ(FaderController::positionFromValue(-(1 << 30), 1 << 30, 0, 1000), 500);
    // Out of range and empty inputs.
    EXPECT_EQ(FaderController::positionFromValue(0, 127, 200, 136), 136);
    EXPECT_EQ(FaderController::positionFromValue(0, 127, -1, 136), 0);
    EXPECT_EQ(FaderController::positionFromValue(5, 5, 5, 136), 0);
    EXPECT_EQ(FaderController::valueFromPosition(0, 127, 0, 0), 0);
}

TEST_F(FaderTest, InvertedRangePutsTheMaximumAtTheTop)
{
    FaderController* fader = makeFader();
    ASSERT_EQ(fader->travel(), 136);
    // A fader starts inverted, so value 0 stands at the full travel of 136 until the inversion is
    // switched off.
    EXPECT_EQ(fader->knobPosition(), 136) << "a new fader shows its value 0 at the bottom";
    fader->setInverted(false);
    EXPECT_EQ(fader->knobPosition(), 0);
    fader->setInverted(true);
    fader->setFaderValue(127, false);
    EXPECT_EQ(fader->knobPosition(), 0);
    fader->setFaderValue(0, false);
    EXPECT_EQ(fader->knobPosition(), 136);
    EXPECT_EQ(test::drawnFrame(fader, QPoint(8, 140)), 0); // the knob is drawn where it stands
}

TEST_F(FaderTest, BoundKnobMovesWhenTheChangeComesBack)
{
    // 64 maps to 69 of 136 pixels (64 x 136 / 127 = 68.5, rounded), and inverted to 136 - 69 = 67.
    fake.setStoredValue(15, 0, 64);
    FaderController* fader = makeFader();
    fader->bindParameter(15, 0, &fake);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(fader->knobPosition(), 67);
    test::press(fader, QPoint(8, 80));
    test::move(fader, QPoint(8, 70));
    // The move writes at once: 10 pixels up from 67 is 57, or 79 from the bottom, and 79 x 127 /
    // 136 = 73.8 gives 74. The knob stays at 67 until the posted change is delivered.
    EXPECT_EQ(test::writes(fake), (std::vector<std::pair<int, int>> { { 15, 74 } }));
    EXPECT_EQ(fader->knobPosition(), 67);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(fader->knobPosition(), 57);
    EXPECT_EQ(test::writes(fake).size(), 1u) << "the echo is not written back";
}

TEST_F(FaderTest, TouchModeIgnoresTheTrackAndJumpModeCentresTheKnob)
{
    FaderController* fader = makeFader();
    fader->setFaderValue(64, false);
    QSignalSpy doubleClicked(fader, &FaderController::doubleClicked);
    // At value 64 the knob covers rows 67 to 93, so 150 is on the bare track.
    test::press(fader, QPoint(8, 150));
    test::release(fader, QPoint(8, 150));
    EXPECT_EQ(fader->value(), 64);

    fader->setSliderMode(FaderController::kJump);
    test::doubleClick(fader, QPoint(8, 120));
    EXPECT_NEAR(fader->knobPosition() + 27 / 2, 120, 1); // the knob's centre under the pointer
    EXPECT_NE(fader->value(), 64);
    EXPECT_EQ(doubleClicked.count(), 0) << "a double click on the track only jumps";
    // The knob now stands under the pointer, so the same double click lands on it and is reported.
    test::doubleClick(fader, QPoint(8, 120));
    EXPECT_EQ(doubleClicked.count(), 1);
}

TEST_F(FaderTest, FineDragMovesAtHalfSpeedAndHoldsAtTheLimitLines)
{
    FaderController* fader = makeFader();
    fader->setFaderValue(64, false);
    // A plain drag of 10 pixels.
    test::press(fader, QPoint(8, 80));
    test::move(fader, QPoint(8, 70));
    EXPECT_EQ(fader->value(), 74);
    test::release(fader, QPoint(8, 70));

    fader->setFaderValue(64, false);
    NS_QBUtilities::setKeyboardModifiersOverride(int(Qt::ShiftModifier));
    test::press(fader, QPoint(8, 80));
    // The 10 pixels since the press are not applied; the fine movement counts from this point.
    test::move(fader, QPoint(8, 70)); // fine mode starts here
    EXPECT_EQ(fader->value(), 64);
    test::move(fader, QPoint(8, 60));
    EXPECT_EQ(fader->value(), 68); // 10 x 127 / 136 / 2 = 4.67
    // At 127 / 136 / 2 = 0.467 a pixel, the 63 steps up to 127 take 134.9 pixels and the 64 down
    // to 0 take 137.1, so from 80 the lines lie at -54.9 and 217.1, cut to whole pixels.
    const FaderController::FineLimits limits = fader->fineDragLimits(64, 80);
    EXPECT_EQ(limits.top, -54);
    EXPECT_EQ(limits.bottom, 217);
    test::move(fader, QPoint(8, -100)); // far past the top
    EXPECT_EQ(fader->value(), 127);
    test::move(fader, QPoint(8, -80)); // back down, still above the line: held
    EXPECT_EQ(fader->value(), 127);
    // Counted from the line at -54, 4 x 0.467 = 1.87 comes off 127, which leaves 125.13.
    test::move(fader, QPoint(8, -50)); // 4 pixels below the line
    EXPECT_EQ(fader->value(), 125);
    // Shift let go: the knob carries on from where it stands, under the pointer.
    NS_QBUtilities::setKeyboardModifiersOverride(0);
    const int knob = fader->knobPosition();
    // Measured from the press at 80, a plain drag to -50 would clamp the knob to 0, while value
    // 125 stands at 2; an unchanged knob shows that the drag took a new starting point.
    test::move(fader, QPoint(8, -50));
    EXPECT_EQ(fader->knobPosition(), knob);
    test::release(fader, QPoint(8, -50));
}

TEST_F(FaderTest, FineDragOfAnEmptyRangeDoesNothing)
{
    fake.setRange(15, 5, 5);
    FaderController* fader = makeFader();
    fader->bindParameter(15, 0, &fake);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(fader->fineStep(), 0);
    const int before = fader->value();
    fake.clearCalls();
    NS_QBUtilities::setKeyboardModifiersOverride(int(Qt::ShiftModifier));
    test::press(fader, QPoint(8, 10));
    test::move(fader, QPoint(8, 5));
    test::move(fader, QPoint(8, -400));
    EXPECT_EQ(fader->value(), before);
    EXPECT_TRUE(test::writes(fake).empty());
}

TEST_F(FaderTest, WheelAndKeysStayInRange)
{
    FaderController* fader = makeFader();
    fader->setFaderValue(126, false);
    // A wheel notch is 120 units, so 60 changes nothing yet; it is kept, and the second half
    // completes the step to 127.
    test::wheel(fader, 60, QPoint(8, 8));
    EXPECT_EQ(fader->value(), 126);
    test::wheel(fader, 60, QPoint(8, 8));
    EXPECT_EQ(fader->value(), 127);
    test::wheel(fader, 240, QPoint(8, 8));
    EXPECT_EQ(fader->value(), 127);
    test::key(fader, Qt::Key_PageDown);
    EXPECT_EQ(fader->value(), 117);
    test::key(fader, Qt::Key_Left);
    EXPECT_EQ(fader->value(), 117);
}

TEST_F(FaderTest, LevelFaderSwitchesTheLinkOnBeforeWritingTheLevel)
{
    fake.setStoredValue(10, 2, 64);
    // Address 1 of the same unit holds the link for the level at address 10. It starts off, so the
    // first move must write 1 there before the level.
    fake.setStoredValue(1, 2, 0);
    fake.setDefault(10, 103);
    FaderController* fader = makeFader();
    fader->bindParameter(10, 2, &fake);
    QCoreApplication::sendPostedEvents();
    fake.clearCalls();
    test::press(fader, QPoint(8, 80));
    test::move(fader, QPoint(8, 70));
    EXPECT_EQ(test::writes(fake), (std::vector<std::pair<int, int>> { { 1, 1 }, { 10, 74 } }));
    // Delivers the changes just written, so the next move finds the link on and adds only its
    // level as the third write.
    QCoreApplication::sendPostedEvents();
    test::move(fader, QPoint(8, 60));
    EXPECT_EQ(test::writes(fake).size(), 3u) << "the link is on now";
    test::release(fader, QPoint(8, 60));

    // An unreadable link decides nothing; the level is still written.
    fake.setStoredValue(1, 2, 0);
    fake.fail("getValue");
    fake.clearCalls();
    NS_QBUtilities::setKeyboardModifiersOverride(int(Qt::ControlModifier));
    // Five rows below the knob's top is inside its 27 rows, so the press hits the knob and Ctrl
    // writes the default, 103.
    test::press(fader, QPoint(8, fader->knobPosition() + 5));
    EXPECT_EQ(test::writes(fake), (std::vector<std::pair<int, int>> { { 10, 103 } }));
}

TEST_F(FaderTest, CtrlClickOnTheShownDefaultOnlyChecksTheLink)
{
    fake.setStoredValue(10, 0, 103);
    fake.setStoredValue(1, 0, 1);
    fake.setDefault(10, 103);
    FaderController* fader = makeFader();
    fader->bindParameter(10, 0, &fake);
    QCoreApplication::sendPostedEvents();
    fake.clearCalls();
    NS_QBUtilities::setKeyboardModifiersOverride(int(Qt::ControlModifier));
    test::press(fader, QPoint(8, fader->knobPosition() + 5));
    // A Ctrl press starts no drag, so moving on with the button down must not write either.
    test::move(fader, QPoint(8, 150));
    EXPECT_TRUE(test::writes(fake).empty());
    const auto names = fake.callNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "getValue"), names.end()) << "the link is checked";
}

} // namespace
} // namespace qb::app
