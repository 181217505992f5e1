// Panes: geometry of the draw and mouse rectangles, double-click detection, the dispatch
// rules (capture ended by hiding, key release always delivered, begin tracking), the by-tag
// operations, effective state through the parent, and the event offset that every
// dispatcher restores.
#include <gtest/gtest.h>

#include <functional>

#include "RecordingPane.h"
#include "gui/platform/OCanvas.h"
#include "gui/testsupport/FakeEventImp.h"
#include "gui/testsupport/RecordingCanvasImp.h"
#include "gui/testsupport/TestHostLink.h"
#include "gui/widgets/OGuiEditor.h"
#include "gui/widgets/OView.h"

namespace qb::test {
namespace {

// The event works through imp, and imp through input, so the three must be declared in this order.
// Tests change input to set things such as the double-click time.
struct PaneFixture : ::testing::Test {
    FakeInput input;
    FakeEventImp imp { input };
    OEvent event { &imp };

    // Sends one press at a tick value the test picks, so timing does not depend on a real clock.
    // Returns the dispatcher's answer, which is whether the press was taken.
    bool down(OPane& pane, OPoint at, uint32_t ticks, OMouseButtons buttons = kOMousePrimary)
    {
        return pane.dispatchMouseDown(event, at, buttons, 0, ticks);
    }
};

using PaneGeometryTest = PaneFixture;

// Both sub-rectangles are given from the pane's top left corner and read back moved by it:
// 2,2,10,10 in a pane at 100,50 becomes 102,52,110,60. Until one is set, the draw rectangle is the
// whole pane.
TEST_F(PaneGeometryTest, SubRectanglesAreRelativeToThePaneAndEmptyMeansWhole)
{
    RecordingPane pane(nullptr, { 100, 50, 140, 80 });
    ORect r;
    pane.getDrawRect(r);
    EXPECT_EQ(r, (ORect { 100, 50, 140, 80 }));
    pane.setDrawRect({ 2, 2, 10, 10 });
    pane.getDrawRect(r);
    EXPECT_EQ(r, (ORect { 102, 52, 110, 60 }));
    pane.setMouseRect({ 2, 2, 10, 10 });
    pane.getMouseRect(r);
    EXPECT_EQ(r, (ORect { 102, 52, 110, 60 }));
    // The left and top edges belong to the mouse rectangle, the right and bottom ones do not:
    // 102,52 hits, while x = 110 and y = 60 miss.
    EXPECT_TRUE(pane.hitTest(event, { 102, 52 }, 1, 0, 0));
    EXPECT_FALSE(pane.hitTest(event, { 110, 55 }, 1, 0, 0));
    EXPECT_FALSE(pane.hitTest(event, { 105, 60 }, 1, 0, 0));
    EXPECT_FALSE(pane.hitTest(event, { 101, 55 }, 1, 0, 0));
}

TEST_F(PaneGeometryTest, DrawClipsToTheDrawRectangleAndChoosesTheLook)
{
    RecordingCanvasImp rec;
    OOnscreenCanvas canvas(&rec);
    RecordingPane pane(nullptr, { 100, 50, 140, 80 });
    pane.setDrawRect({ 2, 2, 10, 10 });
    // draw() sets the clip before the handler paints, so the clip entry must come first in the
    // log, and it leaves the pane clean.
    pane.draw(canvas, 0);
    EXPECT_EQ(
        rec.log(), (std::vector<std::string> { "setClipRect 102,52,110,60", "fillRect 102,52,110,60" }));
    EXPECT_FALSE(pane.isDirty());

    // A change of the active state alone makes the pane dirty, since it has to be redrawn with its
    // other look.
    pane.setActive(false);
    EXPECT_TRUE(pane.isDirty());
    pane.draw(canvas, 0);
    EXPECT_EQ(pane.calls.back(), "drawInactive");

    // Hidden: nothing drawn, but clean afterwards all the same.
    pane.calls.clear();
    pane.hide();
    pane.setDirty(true);
    pane.draw(canvas, 0);
    EXPECT_TRUE(pane.calls.empty());
    EXPECT_FALSE(pane.isDirty());
}

TEST_F(PaneGeometryTest, UpdateDrawsOnlyWhatIsDirty)
{
    RecordingCanvasImp rec;
    OOnscreenCanvas canvas(&rec);
    RecordingPane pane(nullptr, { 0, 0, 10, 10 });
    // A new pane starts dirty. The first update draws and cleans it, so the second, with an empty
    // update rectangle, does nothing.
    pane.update(canvas, 0, {});
    pane.update(canvas, 0, {});
    EXPECT_EQ(pane.calls, (std::vector<std::string> { "draw" }));
    // A non-empty update rectangle that touches the pane draws it although it is clean.
    pane.update(canvas, 0, { 5, 5, 20, 20 });
    // This rectangle begins at x = 10, the pane's exclusive right edge, so the two do not overlap
    // and the count stays at two.
    pane.update(canvas, 0, { 10, 0, 20, 20 });
    EXPECT_EQ(pane.calls.size(), 2u);
    // An unchanged rectangle leaves the pane clean; a changed one makes it dirty.
    pane.setRect({ 0, 0, 10, 10 });
    EXPECT_FALSE(pane.isDirty());
    // Moving keeps the size: the 10 by 10 pane now ends at 13,13.
    pane.setPosition({ 3, 3 });
    EXPECT_TRUE(pane.isDirty());
    ORect r;
    pane.getRect(r);
    EXPECT_EQ(r, (ORect { 3, 3, 13, 13 }));
}

// One press of a sequence: when, where, and whether the pane must report it as the second of a
// pair.
struct Press {
    uint32_t ticks;
    OPoint at;
    bool isDouble;
};

struct DoubleClickCase {
    const char* name;
    std::vector<Press> presses;
};

class DoubleClickTest : public PaneFixture, public ::testing::WithParamInterface<DoubleClickCase> { };

// A press is first offered for tracking and then delivered as down, hence two log entries, with
// the down at index 1. The press is always sent with button 1; a double click shows as 1 + 8 = 9.
// The pane lives through the whole sequence because it remembers the previous press.
TEST_P(DoubleClickTest, FlagEightMarksTheSecondPressOfAPair)
{
    input.doubleClickTime = 500;
    RecordingPane pane(nullptr, { 0, 0, 100, 100 });
    for (const Press& p : GetParam().presses) {
        pane.clearLog();
        down(pane, p.at, p.ticks);
        // Fatal, so that a press which was not delivered does not lead to reading past the end of
        // the log.
        ASSERT_EQ(pane.calls.size(), 2u);
        const std::string expected = "down " + str(p.at) + (p.isDouble ? " b9" : " b1");
        EXPECT_EQ(pane.calls[1], expected) << "press at " << p.ticks;
    }
}

// A double click uses up its pair: the third press is single again and only the fourth pairs with
// it. The interval is inclusive, so 500 ticks pass and 501 do not. Elapsed time is an unsigned
// difference, so from 0xFFFFFF00 to 0x10 is 0x110 = 272 ticks, a pair in spite of the wrap; with
// 600000 more it is not. A very first press is single even at 0,0.
const DoubleClickCase kDoubleClickCases[] = {
    { "NeverThreeInARow",
        { { 1000000, { 5, 5 }, false }, { 1000200, { 5, 5 }, true }, { 1000300, { 5, 5 }, false },
            { 1000400, { 5, 5 }, true } } },
    { "OnePixelApartIsTwoClicks", { { 1000000, { 5, 5 }, false }, { 1000200, { 6, 5 }, false } } },
    { "LaterThanTheIntervalIsTwoClicks", { { 1000000, { 5, 5 }, false }, { 1000501, { 5, 5 }, false } } },
    { "ExactlyTheIntervalIsADoubleClick", { { 1000000, { 5, 5 }, false }, { 1000500, { 5, 5 }, true } } },
    { "AcrossTheClockWrap", { { 0xFFFFFF00u, { 5, 5 }, false }, { 0x00000010u, { 5, 5 }, true } } },
    { "MinutesAfterTheWrapIsNoDoubleClick",
        { { 0xFFFFFF00u, { 5, 5 }, false }, { 0x00000010u + 600000u, { 5, 5 }, false } } },
    { "FirstPressAtTheOriginIsSingle", { { 1000000, { 0, 0 }, false } } },
};
INSTANTIATE_TEST_SUITE_P(Sequences, DoubleClickTest, ::testing::ValuesIn(kDoubleClickCases),
    [](const auto& info) { return std::string(info.param.name); });

// The second gesture's moves and release are sent with plain button 1, yet the handler sees 9
// until the release. The pane therefore has to carry the flag over from the press, and the first
// gesture must not show it.
TEST_F(PaneFixture, DoubleClickFlagStaysForTheRestOfTheGesture)
{
    RecordingPane pane(nullptr, { 0, 0, 100, 100 });
    down(pane, { 5, 5 }, 1000000);
    pane.dispatchMouseMoved(event, { 6, 6 }, 1, 0, 1000010);
    pane.dispatchMouseUp(event, { 6, 6 }, 1, 0, 1000020);
    down(pane, { 5, 5 }, 1000100);
    pane.dispatchMouseMoved(event, { 6, 6 }, 1, 0, 1000110);
    pane.dispatchMouseUp(event, { 6, 6 }, 1, 0, 1000120);
    EXPECT_EQ(pane.calls,
        (std::vector<std::string> { "track 5,5 b1", "down 5,5 b1", "moved 6,6 b1", "up 6,6 b1",
            "track 5,5 b9", "down 5,5 b9", "moved 6,6 b9", "up 6,6 b9" }));
}

TEST_F(PaneFixture, AHiddenOrDisabledPaneGetsItsMoveAsARelease)
{
    // A new pane for each pass, so the hidden state and press memory of the first cannot affect
    // the second.
    for (bool hideIt : { true, false }) {
        RecordingPane pane(nullptr, { 0, 0, 100, 100 });
        down(pane, { 5, 5 }, 1000000);
        if (hideIt)
            pane.hide();
        else
            pane.setEnabled(false);
        pane.clearLog();
        // The release handler is made to answer false, and the move dispatch must return false as
        // well.
        pane.upResult = false;
        EXPECT_FALSE(pane.dispatchMouseMoved(event, { 7, 7 }, 1, 0, 1000010));
        EXPECT_EQ(pane.calls, (std::vector<std::string> { "up 7,7 b1" }));
        // A press on it is refused without touching it.
        pane.clearLog();
        // Not even the tracking offer is made, so the log stays empty.
        EXPECT_FALSE(down(pane, { 5, 5 }, 1000020));
        EXPECT_TRUE(pane.calls.empty());
    }
}

// A press and its repeats need an enabled pane, but the release arrives even when the pane is
// disabled or hidden. Otherwise a handler that started something on the press would never get to
// end it. The refused repeat leaves no log entry.
TEST_F(PaneFixture, KeyReleaseReachesAPaneDisabledSinceThePress)
{
    RecordingPane pane(nullptr, { 0, 0, 10, 10 });
    EXPECT_TRUE(pane.dispatchKeyDown(event, 'a', 0, 16, 0));
    pane.setKeyEnabled(false);
    EXPECT_FALSE(pane.dispatchKeyRepeat(event, 'a', 0, 16, 0));
    EXPECT_TRUE(pane.dispatchKeyUp(event, 'a', 0, 16, 0));
    pane.hide();
    EXPECT_TRUE(pane.dispatchKeyUp(event, 'a', 0, 16, 0));
    EXPECT_EQ(pane.calls, (std::vector<std::string> { "keydown 16", "keyup 16", "keyup 16" }));
}

// When the tracking offer is accepted, the press ends there: the log has no down entry. The editor
// holds the pane as its tracking pane until dispatchEndTracking clears it and passes the flag on
// to the handler.
TEST_F(PaneFixture, BeginTrackingTakesThePressAndMakesThePaneTheEditorsTrackingPane)
{
    TestHostLink link;
    OGuiEditor editor(&link);
    RecordingPane pane(&editor, { 0, 0, 10, 10 });
    pane.trackResult = true;
    EXPECT_TRUE(down(pane, { 1, 1 }, 1000000));
    EXPECT_EQ(pane.calls, (std::vector<std::string> { "track 1,1 b1" }));
    EXPECT_EQ(editor.getTrackingPane(), &pane);
    pane.dispatchEndTracking(true);
    EXPECT_EQ(editor.getTrackingPane(), nullptr);
    EXPECT_EQ(pane.calls.back(), "endtrack true");
}

// Every dispatcher, as a call on a pane; early refusals included.
struct DispatchCase {
    const char* name;
    std::function<void(OPane&, OEvent&)> call;
    // Hides the pane before the call, to take the dispatcher's path for a pane that is not
    // visible.
    bool hidden;
};

class DispatchOffsetTest : public PaneFixture, public ::testing::WithParamInterface<DispatchCase> { };

// Checks both halves of the offset rule: while a handler runs, the event's offset is the origin
// the pane's coordinates count from, and after the dispatcher returns, the caller's offset is
// back. The views sit at 100,50 and 10,20, so the origin is 110,70; the pane's own 5,5 is not part
// of it.
TEST_P(DispatchOffsetTest, OffsetIsRestoredAfterEveryDispatch)
{
    const DispatchCase& c = GetParam();
    TestHostLink link;
    OGuiEditor editor(&link);
    OView outer(&editor, { 100, 50, 300, 250 });
    OView inner(&editor, { 10, 20, 150, 150 });
    outer.addChild(&inner);
    RecordingPane pane(&editor, { 5, 5, 60, 60 });
    inner.addChild(&pane);
    pane.meddle = true;
    // With the tracking offer refused, a press goes on to the down handler, so both calls happen
    // within one dispatch.
    pane.trackResult = false;
    if (c.hidden)
        pane.hide();

    // A value that is neither zero nor the pane's origin, so a dispatcher that resets the offset,
    // or leaves its own behind, is caught.
    event.setOffset({ 7, 9 });
    c.call(pane, event);
    OPoint after;
    event.getOffset(after);
    EXPECT_EQ(after, (OPoint { 7, 9 }));
    // Handlers saw the pane's own origin: the outer position plus the inner one.
    for (const OPoint& seen : pane.offsets)
        EXPECT_EQ(seen, (OPoint { 110, 70 }));
    // Without this the loop above would pass on an empty list. Hidden panes are left out because a
    // refused call may reach no handler.
    if (!c.hidden) {
        EXPECT_FALSE(pane.offsets.empty());
    }
}

// The point 130,90 less the origin 110,70 is 20,20, inside the pane's 5,5,60,60, so calls that
// look at the position hit the pane. The hidden variants cover the early returns, where restoring
// the offset is easiest to forget.
const DispatchCase kDispatchCases[] = {
    { "Down",
        [](OPane& p, OEvent& e) {
            p.dispatchMouseDown(e, { 130, 90 }, 1, 0, 1000000);
        },
        false },
    { "DownHidden",
        [](OPane& p, OEvent& e) {
            p.dispatchMouseDown(e, { 130, 90 }, 1, 0, 1000000);
        },
        true },
    { "Moved",
        [](OPane& p, OEvent& e) {
            p.dispatchMouseMoved(e, { 130, 90 }, 1, 0, 0);
        },
        false },
    { "MovedHiddenBecomesUp",
        [](OPane& p, OEvent& e) {
            p.dispatchMouseMoved(e, { 130, 90 }, 1, 0, 0);
        },
        true },
    { "Up",
        [](OPane& p, OEvent& e) {
            p.dispatchMouseUp(e, { 130, 90 }, 1, 0, 0);
        },
        false },
    { "Wheel",
        [](OPane& p, OEvent& e) {
            p.dispatchWheel(e, { 130, 90 }, 2, 0);
        },
        false },
    { "WheelHidden",
        [](OPane& p, OEvent& e) {
            p.dispatchWheel(e, { 130, 90 }, 2, 0);
        },
        true },
    { "KeyDown", [](OPane& p, OEvent& e) { p.dispatchKeyDown(e, 'x', 0, 16, 0); }, false },
    { "KeyDownHidden", [](OPane& p, OEvent& e) { p.dispatchKeyDown(e, 'x', 0, 16, 0); }, true },
    { "KeyRepeat", [](OPane& p, OEvent& e) { p.dispatchKeyRepeat(e, 'x', 0, 16, 0); }, false },
    { "KeyUp", [](OPane& p, OEvent& e) { p.dispatchKeyUp(e, 'x', 0, 16, 0); }, false },
    { "BeginTracking",
        [](OPane& p, OEvent& e) {
            // 9 is button 1 together with the double-click flag 8.
            p.dispatchBeginTracking(e, { 130, 90 }, 9, 0, 0);
        },
        false },
    { "BeginTrackingHidden",
        [](OPane& p, OEvent& e) {
            p.dispatchBeginTracking(e, { 130, 90 }, 9, 0, 0);
        },
        true },
    { "Enter",
        [](OPane& p, OEvent& e) {
            p.dispatchMouseEnter(e, { 130, 90 }, 0, 0, 0);
        },
        false },
    { "EnterHidden",
        [](OPane& p, OEvent& e) {
            p.dispatchMouseEnter(e, { 130, 90 }, 0, 0, 0);
        },
        true },
    { "Exit",
        [](OPane& p, OEvent& e) {
            p.dispatchMouseExit(e, { 130, 90 }, 0, 0, 0);
        },
        false },
    { "Idle",
        [](OPane& p, OEvent& e) {
            p.dispatchIdle(e, { 130, 90 }, 0, 0, 0);
        },
        false },
    { "FindPaneAt",
        [](OPane& p, OEvent& e) {
            p.findPaneAt(e, { 130, 90 }, 0, 0, 0);
        },
        false },
    { "FindPaneAtHidden",
        [](OPane& p, OEvent& e) {
            p.findPaneAt(e, { 130, 90 }, 0, 0, 0);
        },
        true },
};
INSTANTIATE_TEST_SUITE_P(Dispatchers, DispatchOffsetTest, ::testing::ValuesIn(kDispatchCases),
    [](const auto& info) { return std::string(info.param.name); });

// Handler points count from the parent's origin: 130 - 100 = 30 and 90 - 50 = 40. The pane's own
// position 5,5 is not subtracted.
TEST_F(PaneFixture, HandlersGetPointsInThePanesOwnCoordinates)
{
    OView outer(nullptr, { 100, 50, 300, 250 });
    RecordingPane pane(nullptr, { 5, 5, 60, 60 });
    outer.addChild(&pane);
    pane.dispatchMouseUp(event, { 130, 90 }, 1, 0, 0);
    EXPECT_EQ(pane.calls, (std::vector<std::string> { "up 30,40 b1" }));
    // Found where its rectangle lies in its parent, in window coordinates.
    EXPECT_EQ(pane.findPaneAt(event, { 105, 55 }, 0, 0, 0), &pane);
    // The pane's left edge in the window is 100 + 5 = 105, so 104 is one pixel outside.
    EXPECT_EQ(pane.findPaneAt(event, { 104, 55 }, 0, 0, 0), nullptr);
}

// Names the state under test, so that query() and clear() can serve one test body for the five
// flags.
enum class Flag { kVisible, kEnabled, kActive, kWheel, kKey };

struct EffectiveCase {
    const char* name;
    Flag flag;
};

class EffectiveStateTest : public ::testing::TestWithParam<EffectiveCase> { };

// Asks for the effective state, which takes the ancestors into account, not just the pane's own
// flag.
bool query(const OPane& p, Flag f)
{
    switch (f) {
    case Flag::kVisible:
        return p.isVisible();
    case Flag::kEnabled:
        return p.isEnabled();
    case Flag::kActive:
        return p.isActive();
    case Flag::kWheel:
        return p.isWheelEnabled();
    case Flag::kKey:
        return p.isKeyEnabled();
    }
    // Reached only by a value outside the enumerators; without it control would run off the end of
    // a function that returns a value.
    return false;
}

// The counterpart of query(): switches off the one flag on this pane alone and leaves its
// children's own flags as they are.
void clear(OPane& p, Flag f)
{
    switch (f) {
    case Flag::kVisible:
        p.hide();
        break;
    case Flag::kEnabled:
        p.setEnabled(false);
        break;
    case Flag::kActive:
        p.setActive(false);
        break;
    case Flag::kWheel:
        p.setWheelEnabled(false);
        break;
    case Flag::kKey:
        p.setKeyEnabled(false);
        break;
    }
}

// Only the outermost view is changed, two levels above the child, so the question has to travel up
// the whole chain and not just to the direct parent.
TEST_P(EffectiveStateTest, AChildAnswersFalseWhenAnAncestorDoes)
{
    const Flag f = GetParam().flag;
    OView outer(nullptr, { 0, 0, 100, 100 });
    OView inner(nullptr, { 0, 0, 100, 100 });
    RecordingPane child(nullptr, { 0, 0, 10, 10 });
    outer.addChild(&inner);
    inner.addChild(&child);
    EXPECT_TRUE(query(child, f));
    clear(outer, f);
    EXPECT_FALSE(query(child, f));
    EXPECT_FALSE(query(inner, f));
    // Once detached, the child answers true again, which proves that its own flag was never
    // overwritten.
    inner.removeChild(&child);
    EXPECT_TRUE(query(child, f));
}

const EffectiveCase kEffectiveCases[] = {
    { "Visible", Flag::kVisible },
    { "Enabled", Flag::kEnabled },
    { "Active", Flag::kActive },
    { "WheelEnabled", Flag::kWheel },
    { "KeyEnabled", Flag::kKey },
};
INSTANTIATE_TEST_SUITE_P(Flags, EffectiveStateTest, ::testing::ValuesIn(kEffectiveCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PaneStateTest, AChildOfADirtyViewIsDirtyAndHidingCleansIt)
{
    OView view(nullptr, { 0, 0, 100, 100 });
    RecordingPane child(nullptr, { 0, 0, 10, 10 });
    view.addChild(&child);
    // Both have to be cleaned, because a dirty parent is enough to make the child answer dirty.
    view.setDirty(false);
    child.setDirty(false);
    EXPECT_FALSE(child.isDirty());
    view.setDirty(true);
    EXPECT_TRUE(child.isDirty());

    child.setDirty(true);
    child.hide();
    // Cleaning the view leaves the child's own state as the one thing that can decide the next
    // answer.
    view.setDirty(false);
    EXPECT_FALSE(child.isDirty());
    // Showing the pane again makes it dirty, so the next update redraws it.
    child.show();
    EXPECT_TRUE(child.isDirty());
}

// A by-tag operation on panes tagged 5, 5 and 7: which of them it reaches.
struct ByTagCase {
    const char* name;
    // Puts the pane into the state opposite to the operation's result, so that reached can tell a
    // pane that was changed from one that was left alone.
    std::function<void(OPane&)> prepare;
    std::function<void(OPane&, int32_t)> apply;
    std::function<bool(const OPane&)> reached;
};

class ByTagTest : public ::testing::TestWithParam<ByTagCase> { };

// Tag 5 must reach two panes, 7 one, 9 none and -1 all three. The operation is called on each pane
// directly, and the pane itself decides whether the tag concerns it.
TEST_P(ByTagTest, ReachesTheTaggedPanesOrAllForMinusOne)
{
    const ByTagCase& c = GetParam();
    for (int32_t tag : { 5, 7, -1, 9 }) {
        // New panes for each tag; otherwise the effect of an earlier tag would count as reached
        // for a later one.
        RecordingPane a(nullptr, {}, 5), b(nullptr, {}, 5), d(nullptr, {}, 7);
        for (OPane* p : { static_cast<OPane*>(&a), static_cast<OPane*>(&b), static_cast<OPane*>(&d) }) {
            c.prepare(*p);
            c.apply(*p, tag);
            EXPECT_EQ(c.reached(*p), tag == -1 || tag == p->getTag())
                << "tag " << tag << ", pane " << p->getTag();
        }
    }
}

// Show and Dirty need preparing because a new pane is already visible and dirty. The others switch
// off something that is on from the start, so their prepare is empty.
const ByTagCase kByTagCases[] = {
    { "Show", [](OPane& p) { p.hide(); }, [](OPane& p, int32_t t) { p.showByTag(t); },
        [](const OPane& p) { return p.isVisible(); } },
    { "Hide", [](OPane&) {}, [](OPane& p, int32_t t) { p.hideByTag(t); },
        [](const OPane& p) { return !p.isVisible(); } },
    { "Dirty", [](OPane& p) { p.setDirty(false); }, [](OPane& p, int32_t t) { p.setDirtyByTag(t, true); },
        [](const OPane& p) { return p.isDirty(); } },
    { "Active", [](OPane&) {}, [](OPane& p, int32_t t) { p.setActiveByTag(t, false); },
        [](const OPane& p) { return !p.isActive(); } },
    { "Enabled", [](OPane&) {}, [](OPane& p, int32_t t) { p.setEnabledByTag(t, false); },
        [](const OPane& p) { return !p.isEnabled(); } },
    { "WheelEnabled", [](OPane&) {}, [](OPane& p, int32_t t) { p.setWheelEnabledByTag(t, false); },
        [](const OPane& p) { return !p.isWheelEnabled(); } },
    { "KeyEnabled", [](OPane&) {}, [](OPane& p, int32_t t) { p.setKeyEnabledByTag(t, false); },
        [](const OPane& p) { return !p.isKeyEnabled(); } },
};
INSTANTIATE_TEST_SUITE_P(Operations, ByTagTest, ::testing::ValuesIn(kByTagCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PaneLifeTest, ADestroyedPaneLeavesItsView)
{
    OView view(nullptr, { 0, 0, 100, 100 });
    // Created on the heap so that it can be destroyed while the view still exists. Its destructor
    // has to take it out of the view, or the view would keep a dangling pointer.
    auto* pane = new RecordingPane(nullptr, { 0, 0, 10, 10 });
    view.addChild(pane);
    EXPECT_EQ(pane->getParent(), &view);
    delete pane;
    EXPECT_EQ(view.getChildCount(), 0);

    // And a destroyed view lets go of its children.
    RecordingPane child(nullptr, { 0, 0, 10, 10 });
    {
        // The inner view ends before the child does. It does not own its children: its destructor
        // must clear their parent pointer and not delete them, since this child is a local
        // variable.
        OView inner(nullptr, { 0, 0, 50, 50 });
        inner.addChild(&child);
    }
    EXPECT_EQ(child.getParent(), nullptr);
}

} // namespace
} // namespace qb::test
