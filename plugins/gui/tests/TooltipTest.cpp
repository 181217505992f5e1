// The tooltip: made once on the first pane with a tooltip text, told the pane's window
// rectangle and text when the mouse enters it, popped when it leaves, with its timer started
// and stopped; a tip window that refuses the tool is dropped.
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "RecordingPane.h"
#include "gui/widgets/OOffscreenView.h"
#include "gui/widgets/OTooltip.h"
#include "sdk/vst/CVSTGUITimer.h"

namespace qb::test {
namespace {

// setTooltipText on a second pane finds the tooltip already made, so windowsMade stays at 1 after
// two texts. The window's first text is a fixed placeholder, not "Gain": a pane's text reaches the
// window only when that pane is entered.
TEST_F(EditorFixture, TooltipIsMadeOnceForTheFirstTooltipText)
{
    EXPECT_EQ(editor.getTooltip(), nullptr);
    editor.knobs[0]->setTooltipText("Gain");
    editor.knobs[1]->setTooltipText("Mix");
    ASSERT_NE(editor.getTooltip(), nullptr);
    EXPECT_EQ(link.tooltip.windowsMade, 1);
    EXPECT_EQ(link.tooltip.firstText, "This is a tooltip");
}

TEST_F(EditorFixture, EnteringAPaneGivesTheTipItsRectangleAndTextAndLeavingPopsIt)
{
    // The bytes C2 B1 are the UTF-8 form of the plus-minus sign, so this also checks that a
    // multi-byte text reaches the tip unchanged.
    editor.knobs[1]->setTooltipText("Mix \xC2\xB1 10 %");
    OTooltip* tooltip = editor.getTooltip();
    // Setting the pointer alone reports nothing to the editor; the tick runs its idle, and the
    // enter is seen after that.
    harness.input.setPointer(centre(HarnessEditor::kKnobRects[1]));
    harness.tick();
    EXPECT_EQ(tooltip->getPane(), editor.knobs[1]);
    EXPECT_EQ(link.tooltip.rect, HarnessEditor::kKnobRects[1]);
    EXPECT_EQ(link.tooltip.text, "Mix \xC2\xB1 10 %");
    EXPECT_TRUE(link.tooltip.wouldShowText());
    EXPECT_TRUE(tooltip->getTimer()->isRunning());

    harness.input.setPointer({ 5, 5 });
    harness.tick();
    EXPECT_EQ(tooltip->getPane(), nullptr);
    EXPECT_EQ(link.tooltip.pops, 1);
    EXPECT_FALSE(tooltip->getTimer()->isRunning());
}

TEST_F(EditorFixture, TipRectanglesAreInWindowCoordinates)
{
    // The pane's rectangle is relative to box, so the tip must get it moved by box's corner: 200 +
    // 10 = 210 and 150 + 10 = 160, up to 230, 180. The pointer at 215, 165 lies inside that.
    auto* box = new OView(&editor, { 200, 150, 260, 200 });
    editor.addPaneTo(editor.pageA, box);
    auto* pane = new RecordingPane(&editor, { 10, 10, 30, 30 });
    editor.addControlTo(box, pane);
    pane->setTooltipText("inside");
    harness.input.setPointer({ 215, 165 });
    harness.tick();
    EXPECT_EQ(link.tooltip.rect, (ORect { 210, 160, 230, 180 }));
    EXPECT_EQ(link.tooltip.text, "inside");
}

TEST_F(EditorFixture, PanesWithoutAValidTextShowNothing)
{
    editor.knobs[0]->setTooltipText("Gain");
    // The byte FF cannot occur in valid UTF-8. Knob 1 has no text at all and knob 2 has this one,
    // and both must leave the tip's text empty.
    editor.knobs[2]->setTooltipText("bad \xFF text");
    harness.input.setPointer(centre(HarnessEditor::kKnobRects[1]));
    harness.tick();
    EXPECT_EQ(link.tooltip.text, "");
    EXPECT_FALSE(link.tooltip.wouldShowText());
    harness.input.setPointer(centre(HarnessEditor::kKnobRects[2]));
    harness.tick();
    EXPECT_EQ(link.tooltip.text, "");
}

TEST_F(EditorFixture, TheTimersTickStopsItAndOtherMessagesAreNotTaken)
{
    editor.knobs[0]->setTooltipText("Gain");
    OTooltip* tooltip = editor.getTooltip();
    // Calling showFor directly starts the timer without pointer or idle, so nothing else can stop
    // it before the checks below.
    tooltip->showFor(editor.knobs[0]);
    ASSERT_TRUE(tooltip->getTimer()->isRunning());
    EXPECT_EQ(tooltip->handleMessage(nullptr, "something else"), Kolvarden::kMessageUnknown);
    EXPECT_TRUE(tooltip->getTimer()->isRunning());
    // Runs the timer's callback by its id instead of waiting for real time. The tick ends the
    // timer but keeps the pane, unlike leaving the pane, which clears both.
    Kolvarden::CVSTGUITimer::timerProc(tooltip->getTimer()->timerId());
    EXPECT_FALSE(tooltip->getTimer()->isRunning());
    EXPECT_EQ(tooltip->getPane(), editor.knobs[0]);
}

TEST(TooltipWindowTest, ARefusedToolDropsTheWindowAndTheTooltipOnlyFollowsPanes)
{
    TestHostLink link;
    // The flag has to be set before the first tooltip text, because that text is what makes the
    // window.
    link.tipWindowRefusesTool = true;
    HarnessEditor editor(&link);
    editor.open({});
    editor.knobs[0]->setTooltipText("Gain");
    EXPECT_EQ(link.tooltip.windowsMade, 1);
    EXPECT_EQ(link.tooltip.windowsAlive, 0);
    // With the window dropped, the tooltip still remembers the entered pane, but no rectangle
    // reaches the link, so it keeps its default value.
    editor.tooltipEnter(editor.knobs[0]);
    EXPECT_EQ(editor.getTooltip()->getPane(), editor.knobs[0]);
    EXPECT_EQ(link.tooltip.rect, (ORect {}));
}

TEST(TooltipWindowTest, TheEditorReleasesTheTipWindow)
{
    TestHostLink link;
    {
        // The inner scope destroys the editor while the link lives on, so the link's count of
        // living windows can be read afterwards.
        HarnessEditor editor(&link);
        editor.open({});
        editor.knobs[0]->setTooltipText("Gain");
        editor.tooltipEnter(editor.knobs[0]);
        EXPECT_EQ(link.tooltip.windowsAlive, 1);
    }
    EXPECT_EQ(link.tooltip.windowsAlive, 0);

    // The same link is used again, so windowsMade still holds the 1 from the block above; staying
    // at 1 means that this second editor made no window.
    link.noTipWindow = true;
    HarnessEditor editor(&link);
    editor.open({});
    editor.knobs[0]->setTooltipText("Gain");
    editor.tooltipEnter(editor.knobs[0]);
    EXPECT_EQ(link.tooltip.windowsMade, 1);
}

} // namespace
} // namespace qb::test
