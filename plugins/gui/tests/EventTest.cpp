// Events: the portable front (offset, double-click override, cursor kinds, local pointer
// positions) over the scripted platform half, and the rules every platform half shares.
#include <gtest/gtest.h>

#include "gui/platform/OEvent.h"
#include "gui/testsupport/FakeEventImp.h"

namespace qb::test {
namespace {

// The expected value is a mask in which 1 is the primary button, 2 the middle one and 4 the
// secondary one.
struct EventButtonCase {
    const char* name;
    bool left, middle, right, swapped;
    OMouseButtons expected;
};

class EventButtonsTest : public ::testing::TestWithParam<EventButtonCase> { };

TEST_P(EventButtonsTest, PhysicalButtonsMapToFrameworkButtons)
{
    const EventButtonCase& c = GetParam();
    FakeInput input;
    input.left = c.left;
    input.middle = c.middle;
    input.right = c.right;
    input.buttonsSwapped = c.swapped;
    FakeEventImp imp(input);
    OEvent event(&imp);
    EXPECT_EQ(event.getMouseButtons(), c.expected);
}

// Swapping exchanges bits 1 and 4 and leaves the middle button at 2. Several buttons held together
// add up, so left and middle give 3 and all three give 7.
const EventButtonCase kEventButtonCases[] = {
    { "None", false, false, false, false, 0 },
    { "Left", true, false, false, false, 1 },
    { "Right", false, false, true, false, 4 },
    { "LeftSwapped", true, false, false, true, 4 },
    { "RightSwapped", false, false, true, true, 1 },
    { "MiddleSwapped", false, true, false, true, 2 },
    { "LeftAndMiddle", true, true, false, false, 3 },
    { "AllThree", true, true, true, false, 7 },
};
INSTANTIATE_TEST_SUITE_P(Buttons, EventButtonsTest, ::testing::ValuesIn(kEventButtonCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EventTest, SwapSettingIsReadOncePerEvent)
{
    FakeInput input;
    input.left = true;
    FakeEventImp imp(input);
    OEvent event(&imp);
    // The setting changes after the event is made but before its buttons are first asked for. The
    // left button must still be primary, so the setting has to be read on construction, not on the
    // first query.
    input.buttonsSwapped = true;
    EXPECT_EQ(event.getMouseButtons(), kOMousePrimary);
}

TEST(EventTest, ModifiersReportOnlyShiftControlAndAlt)
{
    FakeInput input;
    // The command key is held as well, and it must be left out of the result.
    input.modifiers = kOModShift | kOModAlt | kOModCommand;
    FakeEventImp imp(input);
    OEvent event(&imp);
    EXPECT_EQ(event.getModifiers(), kOModShift | kOModAlt);
}

TEST(EventTest, DoubleClickOverrideReplacesThePlatformValueUntilCleared)
{
    FakeInput input;
    input.doubleClickTime = 430;
    FakeEventImp imp(input);
    OEvent event(&imp);
    EXPECT_EQ(event.getDoubleClickTime(), 430u);
    event.setDoubleClickTime(250);
    EXPECT_EQ(event.getDoubleClickTime(), 250u);
    // Zero means that no override is set, so it cannot itself be used as an override; the
    // platform's 430 comes back.
    event.setDoubleClickTime(0);
    EXPECT_EQ(event.getDoubleClickTime(), 430u);
}

TEST(EventTest, PointerPositionsAreLocalToTheOffsetAndSetsGoThroughIt)
{
    FakeInput input;
    input.windowOrigin = { 500, 300 };
    input.setPointer({ 120, 70 });
    input.pointerOverWindow = false;
    FakeEventImp imp(input);
    OEvent event(&imp);
    // Local positions are the window position less the offset, so 120,70 becomes 20,20. The
    // position is still reported when the pointer is not over the window, which is why being
    // inside is a separate question.
    event.setOffset({ 100, 50 });
    OPoint p;
    EXPECT_EQ(event.getMousePosition(p), (OPoint { 20, 20 }));
    EXPECT_FALSE(event.isMouseInside());
    EXPECT_EQ(event.getCursorPosition(p), (OPoint { 20, 20 }));

    event.setMousePosition({ 5, 6 });
    ASSERT_EQ(input.warps.size(), 1u);
    // A set position goes through the offset and then the window's origin: 5 + 100 + 500 gives
    // 605, and 6 + 50 + 300 gives 356.
    EXPECT_EQ(input.warps[0], (OPoint { 605, 356 }));
    // Already there: nothing moves.
    event.setMousePosition({ 5, 6 });
    EXPECT_EQ(input.warps.size(), 1u);
}

TEST(EventTest, PointerMovesAreLimitedToWhatTheWindowSystemTakes)
{
    FakeInput input;
    input.windowOrigin = { 40, 0 };
    FakeEventImp imp(input);
    OEvent event(&imp);
    // Each coordinate is limited on its own to the range from -65536 to 65535. The window's origin
    // of 40 does not shift the limited x that the input reports.
    event.setMousePosition({ 100000, -70000 });
    ASSERT_EQ(input.warps.size(), 1u);
    EXPECT_EQ(input.pointer(), (OPoint { 65535, -65536 }));
}

// The cursor set for the window and the one on screen are expected separately, since they differ
// when the pointer is somewhere else.
struct CursorCase {
    const char* name;
    OCursorKind kind;
    bool overWindow;
    OCursorKind window;
    OCursorKind shown;
};

class EventCursorTest : public ::testing::TestWithParam<CursorCase> { };

TEST_P(EventCursorTest, CursorKindsAndWhereTheyShow)
{
    const CursorCase& c = GetParam();
    FakeInput input;
    // Both start at a value that no case sets, so a cursor left untouched can be told from one set
    // to the arrow.
    input.windowCursor = input.shownCursor = 7; // neither arrow nor hand
    input.pointerOverWindow = c.overWindow;
    FakeEventImp imp(input);
    OEvent event(&imp);
    event.setCursor(c.kind);
    EXPECT_EQ(input.windowCursor, c.window);
    EXPECT_EQ(input.shownCursor, c.shown);
}

// Any kind that is not known falls back to the arrow, negative ones included. In the last case the
// screen keeps 7 because the pointer is not over the window.
const CursorCase kCursorCases[] = {
    { "Arrow", kOCursorArrow, true, kOCursorArrow, kOCursorArrow },
    { "Hand", kOCursorHand, true, kOCursorHand, kOCursorHand },
    { "KindTwoIsTheArrow", 2, true, kOCursorArrow, kOCursorArrow },
    { "NegativeKindIsTheArrow", -1, true, kOCursorArrow, kOCursorArrow },
    { "ElsewhereOnlyTheWindowCursorChanges", kOCursorHand, false, kOCursorHand, 7 },
};
INSTANTIATE_TEST_SUITE_P(Cursors, EventCursorTest, ::testing::ValuesIn(kCursorCases),
    [](const auto& info) { return std::string(info.param.name); });

// Each hide lowers the count by one and each show raises it, so two hides need two shows before
// the count is back at 0. A plain visible flag would lose the second hide.
TEST(EventTest, HidingAndShowingKeepTheDisplayCount)
{
    FakeInput input;
    FakeEventImp imp(input);
    OEvent event(&imp);
    event.hideCursor();
    event.hideCursor();
    event.showCursor();
    EXPECT_EQ(input.cursorDisplayCount, -1);
    event.showCursor();
    EXPECT_EQ(input.cursorDisplayCount, 0);
}

TEST(EventTest, StateGuardRestoresTheOffsetWhateverHappenedMeanwhile)
{
    FakeInput input;
    FakeEventImp imp(input);
    OEvent event(&imp);
    event.setOffset({ 3, 4 });
    {
        // The guard takes the offset as it is now and puts it back when its scope ends, so changes
        // made in between need no undoing by hand.
        OEventStateSt state(event);
        event.setOffset({ 100, 200 });
        {
            // Guards nest: the inner one restores the 100,200 that was set after the outer one was
            // made, not the 3,4 that the outer one holds.
            OEventStateSt inner(event);
            event.setOffset({ -1, -1 });
        }
        OPoint o;
        event.getOffset(o);
        EXPECT_EQ(o, (OPoint { 100, 200 }));
    }
    OPoint o;
    event.getOffset(o);
    EXPECT_EQ(o, (OPoint { 3, 4 }));

    OEventStateSt early(event);
    event.setOffset({ 9, 9 });
    // The offset can also be given back before the guard's scope ends, and it is checked while the
    // guard still exists.
    early.restore();
    event.getOffset(o);
    EXPECT_EQ(o, (OPoint { 3, 4 }));
}

TEST(EventTest, RectanglesConvertBothCorners)
{
    FakeInput input;
    FakeEventImp imp(input);
    OEvent event(&imp);
    event.setOffset({ 10, 20 });
    ORect r { 15, 25, 40, 60 };
    // Both corners lose the offset of 10,20, so 15,25,40,60 becomes 5,5,30,40 and the size stays
    // the same. Converting back must give the first rectangle exactly.
    event.toLocalRect(r);
    EXPECT_EQ(r, (ORect { 5, 5, 30, 40 }));
    event.toGlobalRect(r);
    EXPECT_EQ(r, (ORect { 15, 25, 40, 60 }));
}

} // namespace
} // namespace qb::test
