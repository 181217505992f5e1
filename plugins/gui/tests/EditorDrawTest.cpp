// What the harness editor's window shows, checked with frame-coded strips (one sampled pixel
// tells the frame): values, drags and meters reaching the window, the tracking pane never
// overdrawn by what lies below it, and hover texts composed over the controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "RecordingPane.h"
#include "gui/platform/OCanvas.h"
#include "gui/testsupport/RecordingCanvasImp.h"
#include "gui/widgets/OOffscreenView.h"
#include "gui/widgets/OPicture.h"
#include "gui/widgets/OStockWidgets.h"

namespace qb::test {
namespace {

constexpr uint32_t kTextBox0 = 0xFF1E6EBEu; // the first hover text's box (30, 110, 190)

TEST_F(EditorFixture, TheWindowShowsTheFrameOfEveryValue)
{
    harness.tick();
    ASSERT_EQ(harness.paints(), 1);
    EXPECT_EQ(harness.frameAt(40, 70), 8); // 0.25 of 32 frames
    EXPECT_EQ(harness.frameAt(120, 70), 16);
    EXPECT_EQ(harness.frameAt(200, 70), 23);
    EXPECT_EQ(harness.frameAt(305, 100), 0);
    EXPECT_EQ(harness.frameAt(260, 80), 0);
    EXPECT_EQ(harness.frameAt(31, 131), 0);

    // Neither change draws anything by itself. The next tick has to notice both the meter value
    // and the parameter and repaint, while the first knob keeps its frame.
    meterValues.resetValue(1, 0.5f);
    storage->setNormalized(kHarnessSwitch, 1.0f);
    harness.tick();
    EXPECT_EQ(harness.frameAt(325, 100), 10);
    EXPECT_EQ(harness.frameAt(260, 80), 1);
    EXPECT_EQ(harness.frameAt(40, 70), 8);
}

TEST_F(EditorFixture, ADragReachesTheWindowOnTheNextTick)
{
    harness.tick();
    const OPoint at = centre(HarnessEditor::kKnobRects[0]);
    harness.press(at);
    // Twenty pixels up add 0.2 to the knob's 0.25, and 0.45 * 31 + 0.5 = 14.45 gives frame 14.
    harness.move({ at.x, at.y - 20 });
    harness.tick();
    EXPECT_EQ(harness.frameAt(40, 70), 14); // 0.45
    harness.release({ at.x, at.y - 20 });
    // Nothing dirty: no paint.
    const int32_t paints = harness.paints();
    harness.tick(3);
    EXPECT_EQ(harness.paints(), paints);
}

TEST_F(EditorFixture, TheTrackingPaneIsNeverOverdrawnByWhatLiesBelowIt)
{
    // A picture over part of the edit field, in the page, showing frame 30.
    OBitmap* strip = editor.getBitmap("HARNESS_CODED_KNOB.png");
    // The picture overlaps the middle of the field but leaves its left edge free, so (80, 140)
    // shows which of the two is on top and (31, 131) shows the field's own frame. Frames are 48
    // pixels high, so the offset of 30 * 48 selects frame 30.
    OBitmapPicture* cover
        = createBitmapPicture(&editor, { 60, 135, 100, 145 }, kONoTag, strip, { 0, 30 * 48 });
    editor.addControlTo(editor.pageA, cover);
    harness.tick();
    EXPECT_EQ(harness.frameAt(80, 140), 30);

    startEditing();
    // Repainting the cover is what could put it over the field being edited. Frame 1 at both
    // points shows that the field stays on top.
    cover->setDirty(true); // the page draws it over the field again
    harness.tick();
    EXPECT_EQ(harness.frameAt(80, 140), 1);
    EXPECT_EQ(harness.frameAt(31, 131), 1);
    // Around the field the page below is shown as usual.
    EXPECT_EQ(harness.frameAt(40, 70), 8);
    EXPECT_EQ(harness.frameAt(29, 140), -1); // the panel
    EXPECT_EQ(harness.frameAt(120, 160), -1);

    // Losing the focus ends the tracking, so the normal order returns: the cover is on top again
    // and the field goes back to frame 0.
    editor.onFocusOut();
    cover->setDirty(true);
    harness.tick();
    EXPECT_EQ(harness.frameAt(80, 140), 30);
    EXPECT_EQ(harness.frameAt(31, 131), 0);
}

TEST_F(EditorFixture, HoverTextIsComposedOverTheCachedControls)
{
    editor.showPage(1);
    harness.tick();
    // This point belongs to a control now and to the hover text's box later, so the same pixel
    // shows the text coming and going.
    EXPECT_EQ(harness.frameAt(100, 117), 8);
    harness.input.setPointer(centre(HarnessEditor::kHoverKnobRects[0]));
    harness.tick();
    EXPECT_EQ(harness.pixel(100, 117), kTextBox0);
    // A point on the knob outside the box must keep its frame while the text is shown.
    EXPECT_EQ(harness.frameAt(84, 90), 8);
    harness.input.setPointer({ 330, 220 });
    // Several ticks give the text time to disappear after the pointer has left.
    harness.tick(20);
    EXPECT_EQ(harness.frameAt(100, 117), 8);
}

// The drawing calls of a paint with a tracking pane, on a recording window canvas.
struct TrackingDrawFixture : ::testing::Test {
    TestHostLink link; // bitmaps without pixels, named
    HarnessEditor editor { &link };
    FakeInput input;
    FakeEventImp imp { input };
    OEvent event { &imp };
    RecordingCanvasImp rec;
    OOnscreenCanvas window { &rec };

    // The first draw gets the initial painting out of the way, and the press at (90, 140) makes
    // the field the tracking pane. Clearing the log then leaves only what the test's own draw
    // records. If tracking does not start, the fatal check keeps the test body from running.
    void SetUp() override
    {
        editor.open({});
        editor.draw(window, 0, {});
        ASSERT_TRUE(editor.field->dispatchBeginTracking(event, { 90, 140 }, 9, 0, 0));
        rec.clear();
    }

    // The lines of one canvas: the window's ("") or an offscreen one's ("[n] ").
    std::vector<std::string> linesOf(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& line : rec.log()) {
            const bool offscreen = line.rfind("[", 0) == 0;
            // Window lines are recognised by having no bracket at the start. Lines of an offscreen
            // canvas lose their prefix, so both kinds can be compared with plain call texts.
            if (prefix.empty() ? !offscreen : line.rfind(prefix, 0) == 0)
                out.push_back(prefix.empty() ? line : line.substr(prefix.size()));
        }
        return out;
    }
};

TEST_F(TrackingDrawFixture, OnTheWindowTheLayerBelowIsCopiedInFourBandsAroundThePane)
{
    editor.draw(window, 0, {});
    const std::vector<std::string> lines = linesOf("");
    ASSERT_FALSE(lines.empty());
    // The number of the new offscreen canvas depends on how many were made before, so it is read
    // from the log instead of being fixed.
    const std::string below = lines[0].substr(lines[0].find('#'));
    // The pane is drawn first, then the layer below goes around it: above (y 0 to 130), left (x 0
    // to 30), right (x 150 to 360) and below (y 150 to 240). Together the bands cover the window
    // without touching the pane's 30,130,150,150, so it is not painted over even for a moment.
    EXPECT_EQ(lines,
        (std::vector<std::string> { "createOffscreen 0,0,360,240 -> " + below, "setClipRect 30,130,150,150",
            "drawBitmapPlain HARNESS_CODED_FIELD.png 30,130,150,150 <- 0,20", "setClipRect 0,0,360,130",
            "drawCanvasPlain " + below + " 0,0,360,130 <- 0,0", "setClipRect 0,130,30,150",
            "drawCanvasPlain " + below + " 0,130,30,150 <- 0,130", "setClipRect 150,130,360,150",
            "drawCanvasPlain " + below + " 150,130,360,150 <- 150,130", "setClipRect 0,150,360,240",
            "drawCanvasPlain " + below + " 0,150,360,240 <- 0,150" }));
}

TEST_F(TrackingDrawFixture, NothingDrawnBelowMeansNothingCopied)
{
    // Ends the tracking begun in SetUp, so that another pane can take it over.
    editor.onFocusOut();
    auto* pane = new RecordingPane(&editor, { 10, 10, 20, 20 });
    pane->trackResult = true;
    editor.addControl(pane);
    ASSERT_TRUE(pane->dispatchBeginTracking(event, { 15, 15 }, 1, 0, 0));
    editor.pageA->hide();
    // The pane is drawn although it is not dirty, and with the page hidden there is no layer below
    // to copy around it.
    pane->setDirty(false);
    rec.clear();
    editor.draw(window, 0, {});
    const std::vector<std::string> lines = linesOf("");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "setClipRect 10,10,20,20");
    EXPECT_EQ(lines[2], "fillRect 10,10,20,20");
}

TEST_F(TrackingDrawFixture, OnAnOffscreenCanvasThePaneIsDrawnOverTheRootUpdate)
{
    OOffscreenCanvas target(&window, { 0, 0, 360, 240 });
    // Making the target is the last thing logged so far, so this line carries its number, which
    // prefixes the calls recorded on it.
    const std::string made = rec.log().back();
    const std::string id = made.substr(made.find('#') + 1);
    // Makes the root view repaint, so that there is an update for the pane to be drawn over.
    editor.getRootView()->setDirty(true);
    editor.draw(target, 0, {});
    const std::vector<std::string> lines = linesOf("[" + id + "] ");
    ASSERT_GE(lines.size(), 2u);
    // Here the layer below is copied once as a whole. The pane follows as the last call, so the
    // order alone keeps it on top.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "drawCanvasPlain #1 0,0,360,240 <- 0,0"), 1);
    EXPECT_EQ(lines[lines.size() - 2], "setClipRect 30,130,150,150");
    EXPECT_EQ(lines.back(), "drawBitmapPlain HARNESS_CODED_FIELD.png 30,130,150,150 <- 0,20");
    // The band above the pane would end at y = 130 and leave ",130 <-" in its line, so finding
    // none shows that the four-band copy is not used here.
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
        [](const std::string& l) { return l.find(",130 <-") != std::string::npos; }));
}

} // namespace
} // namespace qb::test
