// Views: children drawn at the view's offset, found from the top, fitted; offscreen views
// that keep their canvas and copy it whole; hover views that compose two layers in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingPane.h"
#include "gui/platform/OCanvas.h"
#include "gui/testsupport/FakeEventImp.h"
#include "gui/testsupport/RecordingCanvasImp.h"
#include "gui/widgets/OHoverView.h"
#include "gui/widgets/OMultiTextView.h"
#include "gui/widgets/OOffscreenView.h"

namespace qb::test {
namespace {

using Log = std::vector<std::string>;

// The members are declared in the order they depend on each other: the canvas points to rec, imp
// refers to input and event points to imp. Reordering them would hand out addresses of members not
// yet constructed.
struct ViewFixture : ::testing::Test {
    RecordingCanvasImp rec;
    OOnscreenCanvas canvas { &rec };
    FakeInput input;
    FakeEventImp imp { input };
    OEvent event { &imp };

    // Only the drawing of panes and canvases.
    Log drawing() const
    {
        // Clip lines are dropped, so tests of what is redrawn do not depend on clipping. The
        // search for drawCanvas also matches drawCanvasPlain, and matching anywhere in the line
        // keeps entries that start with a canvas number such as "[1]".
        Log out;
        for (const std::string& line : rec.log()) {
            if (line.find("fillRect") != std::string::npos || line.find("drawCanvas") != std::string::npos
                || line.find("createOffscreen") != std::string::npos)
                out.push_back(line);
        }
        return out;
    }
};

TEST_F(ViewFixture, ChildrenAreDrawnAtTheViewsPosition)
{
    // The child's 10, 10 lands at 100 + 10, 50 + 10 = 110, 60. The view clips to itself first,
    // then the child to its own area.
    OView view(nullptr, { 100, 50, 300, 200 });
    RecordingPane child(nullptr, { 10, 10, 30, 30 });
    view.addChild(&child);
    view.draw(canvas, 0);
    EXPECT_EQ(rec.log(),
        (Log { "setClipRect 100,50,300,200", "setClipRect 110,60,130,80", "fillRect 110,60,130,80" }));
    // Drawing shifts the canvas offset for the children; it must be back at zero afterwards, or
    // whatever is drawn next would be displaced.
    OPoint offset;
    canvas.getOffset(offset);
    EXPECT_EQ(offset, (OPoint { 0, 0 }));
}

TEST_F(ViewFixture, UpdateDrawsEverythingWhenTheViewIsDirtyAndOnlyDirtyChildrenOtherwise)
{
    OView view(nullptr, { 0, 0, 100, 100 });
    RecordingPane a(nullptr, { 0, 0, 10, 10 }), b(nullptr, { 20, 0, 30, 10 });
    view.addChild(&a);
    view.addChild(&b);
    // A new view starts dirty, so the first update draws both children although neither was
    // marked. Each update also clears the flags, which is why the third one draws nothing.
    view.update(canvas, 0, {});
    EXPECT_EQ(drawing(), (Log { "fillRect 0,0,10,10", "fillRect 20,0,30,10" }));
    rec.clear();
    b.setDirty(true);
    view.update(canvas, 0, {});
    EXPECT_EQ(drawing(), (Log { "fillRect 20,0,30,10" }));
    rec.clear();
    view.update(canvas, 0, {});
    EXPECT_TRUE(drawing().empty());
}

TEST_F(ViewFixture, FindPaneAtSearchesFromTheTopAndNeverAnswersTheView)
{
    OView view(nullptr, { 100, 50, 300, 200 });
    RecordingPane low(nullptr, { 0, 0, 50, 50 }), high(nullptr, { 20, 20, 60, 60 });
    view.addChild(&low);
    view.addChild(&high);
    // The point is in the coordinates of the view's parent: 130, 80 becomes 30, 30 inside the
    // view, which both children contain, and the one added last wins. 110, 60 becomes 10, 10,
    // which only low contains.
    EXPECT_EQ(view.findPaneAt(event, { 130, 80 }, 1, 0, 0), &high);
    EXPECT_EQ(view.findPaneAt(event, { 110, 60 }, 1, 0, 0), &low);
    // 250, 150 lies inside the view but on no child; the answer is null rather than the view
    // itself.
    EXPECT_EQ(view.findPaneAt(event, { 250, 150 }, 1, 0, 0), nullptr);
    // A disabled pane is passed over and the search goes on to the pane below it, while a hidden
    // view ends the search for all its children.
    high.setEnabled(false);
    EXPECT_EQ(view.findPaneAt(event, { 130, 80 }, 1, 0, 0), &low);
    view.hide();
    EXPECT_EQ(view.findPaneAt(event, { 110, 60 }, 1, 0, 0), nullptr);
}

// The child's rectangle is relative to the view; view and fitted are in the coordinates of the
// view's parent.
struct FitCase {
    const char* name;
    ORect view;
    ORect child;
    ORect fitted;
};

class FitToChildrenTest : public ::testing::TestWithParam<FitCase> { };

TEST_P(FitToChildrenTest, GrowsToHoldEveryChildAndNeverShrinks)
{
    const FitCase& c = GetParam();
    OView view(nullptr, c.view);
    RecordingPane child(nullptr, c.child);
    view.addChild(&child);
    view.fitToChildren();
    ORect r;
    view.getRect(r);
    EXPECT_EQ(r, c.fitted);
}

// The fitted right and bottom are the view's corner plus the child's right and bottom: in the
// second case 5 + 50 = 55 and 7 + 20 = 27. The gap before the child counts too, so the empty view
// becomes 40 x 30 although its child is only 30 x 20.
const FitCase kFitCases[] = {
    { "Grows", { 0, 0, 10, 10 }, { 0, 0, 50, 20 }, { 0, 0, 50, 20 } },
    { "KeepsItsPosition", { 5, 7, 15, 17 }, { 30, 0, 50, 20 }, { 5, 7, 55, 27 } },
    { "SmallerChildChangesNothing", { 0, 0, 100, 100 }, { 10, 10, 20, 20 }, { 0, 0, 100, 100 } },
    { "EmptyViewTakesTheChildsExtent", { 0, 0, 0, 0 }, { 10, 10, 40, 30 }, { 0, 0, 40, 30 } },
};
// The case name becomes part of the test's name, so GoogleTest needs it unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, FitToChildrenTest, ::testing::ValuesIn(kFitCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewFixture, OffscreenViewKeepsItsCanvasAndCopiesItWhole)
{
    // The canvas is 200 x 100, the view's size, with its origin at the view's corner. Children are
    // therefore drawn at their own coordinates, and only the final copy uses 100, 50. A number in
    // brackets tells which offscreen canvas received the call.
    OOffscreenView view(nullptr, { 100, 50, 300, 150 });
    RecordingPane a(nullptr, { 0, 0, 10, 10 }), b(nullptr, { 20, 0, 30, 10 });
    view.addChild(&a);
    view.addChild(&b);
    view.update(canvas, 0, {});
    EXPECT_EQ(drawing(),
        (Log { "createOffscreen 0,0,200,100 -> #1", "[1] fillRect 0,0,10,10", "[1] fillRect 20,0,30,10",
            "drawCanvasPlain #1 100,50,300,150 <- 0,0" }));
    rec.clear();
    // Only the dirty child is redrawn on the kept canvas, but the copy to the screen still covers
    // the whole view.
    b.setDirty(true);
    view.update(canvas, 0, {});
    EXPECT_EQ(drawing(), (Log { "[1] fillRect 20,0,30,10", "drawCanvasPlain #1 100,50,300,150 <- 0,0" }));

    // A new rectangle discards the canvas: a new one of the new size, everything drawn again.
    rec.clear();
    view.setRect({ 100, 50, 250, 150 });
    view.update(canvas, 0, {});
    EXPECT_EQ(drawing(),
        (Log { "createOffscreen 0,0,150,100 -> #2", "[2] fillRect 0,0,10,10", "[2] fillRect 20,0,30,10",
            "drawCanvasPlain #2 100,50,250,150 <- 0,0" }));
}

TEST_F(ViewFixture, HoverViewComposesTheSecondLayerOverACachedFirstLayer)
{
    // Canvas #1 belongs to the first layer and #2 to the second. The second layer starts with a
    // copy of #1, draws its own panes over it, and only then goes to the screen, so the hover pane
    // ends up above the control.
    OHoverView view(nullptr, { 0, 0, 200, 100 });
    RecordingPane control(nullptr, { 0, 0, 10, 10 }), hover(nullptr, { 5, 5, 50, 20 });
    view.getFirstLayer()->addChild(&control);
    view.getSecondLayer()->addChild(&hover);
    EXPECT_EQ(view.getChildCount(), 2);
    view.update(canvas, 0, {});
    EXPECT_EQ(drawing(),
        (Log { "createOffscreen 0,0,200,100 -> #1", "createOffscreen 0,0,200,100 -> #2",
            "[1] fillRect 0,0,10,10", "[2] drawCanvasPlain #1 0,0,200,100 <- 0,0", "[2] fillRect 5,5,50,20",
            "drawCanvasPlain #2 0,0,200,100 <- 0,0" }));
    // Clean: the first layer stays as cached, the second is drawn again in full.
    rec.clear();
    view.update(canvas, 0, {});
    EXPECT_EQ(drawing(),
        (Log { "[2] drawCanvasPlain #1 0,0,200,100 <- 0,0", "[2] fillRect 5,5,50,20",
            "drawCanvasPlain #2 0,0,200,100 <- 0,0" }));
    EXPECT_FALSE(view.isDirty());
}

TEST_F(ViewFixture, HoverViewAwayFromTheOriginPlacesItsLayersChildrenLikeAnyView)
{
    OView root(nullptr, { 0, 0, 400, 300 });
    OHoverView view(nullptr, { 100, 50, 300, 150 });
    root.addChild(&view);
    RecordingPane control(nullptr, { 10, 10, 30, 30 });
    view.getFirstLayer()->addChild(&control);
    // 115, 65 is 15, 15 inside the view, within the control's 10 to 30. The layer in between must
    // not add the view's position a second time.
    EXPECT_EQ(root.findPaneAt(event, { 115, 65 }, 1, 0, 0), &control);
    view.update(canvas, 0, {});
    // Entries 0 and 1 are the creation of the two layer canvases, so entry 2 is the first pane
    // drawn.
    EXPECT_EQ(drawing()[2], "[1] fillRect 10,10,30,30");
    EXPECT_EQ(drawing().back(), "drawCanvasPlain #2 100,50,300,150 <- 0,0");
}

TEST(MultiTextViewTest, AddedPanesAreHiddenAndDisabled)
{
    // The pane carries tag 3, yet the shown tag stays kONoTag: adding a pane does not select it. A
    // null child is refused with false.
    OMultiTextView view(nullptr, { 0, 0, 100, 100 });
    RecordingPane text(nullptr, { 0, 0, 10, 10 }, 3);
    EXPECT_TRUE(view.addChild(&text));
    EXPECT_FALSE(text.isVisible());
    EXPECT_FALSE(text.isEnabled());
    EXPECT_FALSE(view.addChild(nullptr));
    EXPECT_EQ(view.getShownTag(), kONoTag);
}

} // namespace
} // namespace qb::test
