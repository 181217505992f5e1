// The toolkit's view tree against a frame without a window: drawing order and clip, autosize,
// dirty tracking to invalidation, attach and detach with reference counts, mouse routing,
// and the control's value rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/gui/CControl.h"
#include "sdk/gui/CDrawContext.h"
#include "sdk/gui/CFrame.h"
#include "sdk/gui/VSTGUIEditorInterface.h"

namespace Kolvarden {
namespace {

// Builds small view trees whose probe views, control, listener and editor write what happens to
// them into one shared log, which the tests compare as text. The fixture points the log at its own
// vector for its lifetime, so callbacks during teardown are still recorded. Mouse events and
// drawing enter at the frame and go down through containers, each of which shifts coordinates by
// its origin. Changes travel the other way: a dirty child marks its parents, and the frame's
// idle() turns that into an invalid rectangle.
std::vector<std::string>* gLog = nullptr;

// Drops the text when no fixture is active, so a view that outlives its test does not write into a
// vector that is gone.
void log(const std::string& s)
{
    if (gLog)
        gLog->push_back(s);
}

// A view that fills its size with one colour and logs its drawing, mouse calls and end.
class ProbeView : public CView {
public:
    ProbeView(
        std::string name, const CRect& size, CColor color = {}, CMouseEventResult answer = kMouseEventHandled)
        : CView(size)
        , name_(std::move(name))
        , color_(color)
        , answer_(answer)
    {
    }
    // The only sign that a view has ended, which the reference count tests look for.
    ~ProbeView() override { log(name_ + " destroyed"); }
    void draw(CDrawContext* context) override
    {
        CRect clip;
        // Reads the clip that the container set up for this view, already cut to the visible part.
        context->getClipRect(clip);
        log(name_ + " draw clip " + std::to_string(clip.left) + "," + std::to_string(clip.top) + ","
            + std::to_string(clip.right) + "," + std::to_string(clip.bottom));
        context->setFillColor(color_);
        context->drawRect(size_, kDrawFilled);
        // A view's own draw has to clear its dirty flag. The frame is expected to be clean after
        // drawing, and that depends on this line.
        setDirty(false);
    }
    CMouseEventResult handleMouseDown(CPoint& where, const CButtonState&) override
    {
        // Logs the point as received, which is in the parent's coordinates and not relative to the
        // view's own corner.
        log(name_ + " down " + std::to_string(where.x) + "," + std::to_string(where.y));
        return answer_;
    }
    CMouseEventResult handleMouseMove(CPoint& where, const CButtonState&) override
    {
        log(name_ + " move " + std::to_string(where.x) + "," + std::to_string(where.y));
        return kMouseEventHandled;
    }
    CMouseEventResult handleMouseUp(CPoint& where, const CButtonState&) override
    {
        log(name_ + " up " + std::to_string(where.x) + "," + std::to_string(where.y));
        return kMouseEventHandled;
    }
    bool handleWheel(const CPoint&, float distance, const CButtonState&) override
    {
        log(name_ + " wheel " + std::to_string(static_cast<int>(distance)));
        return true;
    }

private:
    std::string name_;
    CColor color_;
    CMouseEventResult answer_;
};

class ProbeControl : public CControl {
public:
    using CControl::CControl;
    void draw(CDrawContext*) override { setDirty(false); }
    // Goes through the copy constructor, so the copy starts with the control's current state.
    CView* newCopy() const override { return new ProbeControl(*this); }
    CMouseEventResult handleMouseDown(CPoint&, const CButtonState&) override
    {
        log("control down");
        return kMouseEventHandled;
    }
};

class Listener : public CControlListener {
public:
    void valueChanged(CControl* c) override { log("changed " + std::to_string(c->getValue())); }
    int32 controlModifierClicked(CControl*, CButtonState buttons) override
    {
        log("modifier " + std::to_string(buttons));
        // Returning 1 claims the click, and the control's own mouse handler is then not called.
        // Returning 0 lets the click go on to the control.
        return takeModifierClicks ? 1 : 0;
    }
    void controlBeginEdit(CControl*) override { log("begin"); }
    void controlEndEdit(CControl*) override { log("end"); }
    // Off at first, so a test can see both outcomes with the same listener.
    bool takeModifierClicks = false;
};

// Receives edits by tag number, where the listener receives the control itself. The different
// wording in the log keeps the two apart.
class Editor : public VSTGUIEditorInterface {
public:
    void beginEdit(int32 tag) override { log("editor begin " + std::to_string(tag)); }
    void endEdit(int32 tag) override { log("editor end " + std::to_string(tag)); }
};

// A view added to a container is the container's: the container's end releases both its own
// reference and the creator's.
class ViewTreeTest : public testing::Test {
protected:
    ViewTreeTest()
    {
        gLog = &log_;
        frame_ = new CFrame(CRect(0, 0, 100, 80), &editor_);
    }
    // The frame goes first, while the log is still connected, because its end destroys the views
    // and they write to it.
    ~ViewTreeTest() override
    {
        if (frame_)
            frame_->release();
        gLog = nullptr;
    }
    bool logged(const std::string& s) const { return std::find(log_.begin(), log_.end(), s) != log_.end(); }

    std::vector<std::string> log_;
    Editor editor_;
    // Set to null by a test that releases the frame itself, so the destructor does not release it
    // twice.
    CFrame* frame_;
};

TEST_F(ViewTreeTest, ContainerDrawsChildrenInOrderClippedToEach)
{
    auto* box = new CViewContainer(CRect(10, 10, 60, 50), frame_);
    box->setBackgroundColor({ 0, 0, 255, 255 });
    frame_->setBackgroundColor({ 0, 0, 0, 255 });
    auto* a = new ProbeView("a", CRect(0, 0, 30, 30), { 255, 0, 0, 255 });
    // The box is 50 by 40, so b's clip is cut from (20, 20)-(70, 70) to (20, 20)-(50, 40).
    auto* b = new ProbeView("b", CRect(20, 20, 70, 70), { 0, 255, 0, 255 }); // reaches past the box
    box->addChild(a);
    box->addChild(b);
    frame_->addChild(box);
    qb::draw::Image image(100, 80);
    CDrawContext* context = new CDrawContext(frame_, &image, nullptr);
    // Starts the log afresh, so that only what drawing writes is compared.
    log_.clear();
    frame_->draw(context);
    context->painter()->flush();
    // In order, each with its own size as clip (in the box's coordinates), cut by the box.
    EXPECT_EQ(log_, (std::vector<std::string> { "a draw clip 0,0,30,30", "b draw clip 20,20,50,40" }));
    // Image points are box points plus 10. Here (12, 12) is (2, 2) in the box, where only a lies,
    // and (35, 35) below is (25, 25), where both lie and b, added later, wins.
    EXPECT_EQ(image.pixel(12, 12), 0xFFFF0000u); // a
    EXPECT_EQ(image.pixel(35, 35), 0xFF00FF00u); // b over a
    EXPECT_EQ(image.pixel(55, 15), 0xFF0000FFu); // the box's background
    // Uncut, b would reach (80, 80) in the frame, but the box ends at (60, 50), so the frame's
    // black shows here.
    EXPECT_EQ(image.pixel(65, 45), 0xFF000000u); // b cut at the box's edge
    EXPECT_EQ(image.pixel(5, 5), 0xFF000000u);
    EXPECT_FALSE(frame_->isDirty());
    context->release();
}

TEST_F(ViewTreeTest, OffscreenContainerDrawsTheSame)
{
    auto* box = new CViewContainer(CRect(10, 10, 60, 50), frame_);
    // With the box at (10, 10) the view covers image pixels 15 to 24 each way. Pixel 24 is
    // therefore the last red one, and 25 already shows the background.
    box->setUseOffscreen(true);
    auto* a = new ProbeView("a", CRect(5, 5, 15, 15), { 255, 0, 0, 255 });
    box->addChild(a);
    frame_->addChild(box);
    qb::draw::Image image(100, 80);
    CDrawContext* context = new CDrawContext(frame_, &image, nullptr);
    frame_->draw(context);
    context->painter()->flush();
    EXPECT_EQ(image.pixel(15, 15), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(24, 24), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(25, 25), 0xFF000000u);
    context->release();
}

TEST_F(ViewTreeTest, ColumnAutosizeSpreadsTheWidthOverTheChildren)
{
    auto* box = new CViewContainer(CRect(0, 0, 30, 10), frame_);
    box->setAutosizeFlags(kAutosizeColumn);
    ProbeView* v[3];
    for (int i = 0; i < 3; ++i) {
        v[i] = new ProbeView(std::to_string(i), CRect(10 * i, 0, 10 * i + 10, 10));
        box->addChild(v[i]);
    }
    // The width grows from 30 to 40. The extra 10 over three children gives 3 each in whole
    // pixels, so they become 13 wide and start at 0, 13 and 26, with one pixel left over at the
    // right.
    box->setBounds(CRect(0, 0, 40, 10));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v[i]->bounds().width(), 13) << i;
        // The hit area must follow the new bounds, or clicks would still go by the old layout.
        EXPECT_EQ(v[i]->hitArea(), v[i]->bounds()) << i;
    }
    EXPECT_EQ(v[2]->bounds().left, 26);
    // Never added to the frame, so the test has to release it, and the children go with it.
    box->release();
}

TEST_F(ViewTreeTest, EdgeFlagsMoveOrStretchChildren)
{
    auto* box = new CViewContainer(CRect(0, 0, 50, 50), frame_);
    auto* moves = new ProbeView("moves", CRect(30, 30, 40, 40));
    moves->setAutosizeFlags(kAutosizeRight | kAutosizeBottom);
    auto* stretches = new ProbeView("stretches", CRect(10, 10, 20, 20));
    stretches->setAutosizeFlags(kAutosizeLeft | kAutosizeRight);
    auto* stays = new ProbeView("stays", CRect(0, 0, 5, 5));
    box->addChild(moves);
    box->addChild(stretches);
    box->addChild(stays);
    // Grows by 10 in width and 5 in height. A view tied to right and bottom shifts by that much,
    // from (30, 30) to (40, 35). One tied to left and right keeps its left edge and gets 10 wider.
    box->setBounds(CRect(0, 0, 60, 55));
    EXPECT_EQ(moves->bounds(), CRect(40, 35, 50, 45));
    EXPECT_EQ(stretches->bounds(), CRect(10, 10, 30, 20));
    EXPECT_EQ(stays->bounds(), CRect(0, 0, 5, 5));
    box->release();
}

TEST_F(ViewTreeTest, ChangedControlBecomesAnInvalidatedRectangleAtIdle)
{
    auto* box = new CViewContainer(CRect(20, 10, 80, 70), frame_);
    auto* control = new ProbeControl(CRect(5, 5, 25, 15));
    box->addChild(control);
    frame_->addChild(box);
    // Discards what building the tree has already invalidated. Together with the two flags cleared
    // below, this gives the first idle() nothing to report.
    frame_->takeInvalidRect();
    control->setDirty(false);
    box->setDirty(false);
    frame_->idle();
    EXPECT_TRUE(frame_->takeInvalidRect().isEmpty());
    // A changed value marks the control and the container above it, but no rectangle appears until
    // idle() runs.
    control->setValue(0.25f);
    EXPECT_TRUE(control->isDirty());
    EXPECT_TRUE(box->isDirty());
    frame_->idle();
    // In frame coordinates, moved by the box's origin.
    EXPECT_EQ(frame_->takeInvalidRect(), CRect(25, 15, 45, 25));
    // idle() clears the flag as it invalidates, so the same change is not reported again next
    // time.
    EXPECT_FALSE(control->isDirty());
    // A dirty container invalidates all of itself.
    box->setDirty(true);
    frame_->idle();
    EXPECT_EQ(frame_->takeInvalidRect(), CRect(20, 10, 80, 70));
    // Closed frames do nothing at idle.
    frame_->setOpen(false);
    control->setValue(0.5f);
    frame_->idle();
    EXPECT_TRUE(frame_->takeInvalidRect().isEmpty());
}

TEST_F(ViewTreeTest, AttachDetachAndReferenceCounts)
{
    auto* box = new CViewContainer(CRect(0, 0, 50, 50), frame_);
    auto* v = new ProbeView("v", CRect(0, 0, 10, 10));
    EXPECT_TRUE(box->addChild(v));
    // One reference belongs to the creator and one to the container.
    EXPECT_EQ(v->getNbReference(), 2);
    EXPECT_FALSE(v->isAttached());
    EXPECT_TRUE(frame_->addChild(box));
    // Adding the box attaches its whole subtree, including a view that was put in before the box
    // had a place in the frame.
    EXPECT_TRUE(v->isAttached());
    EXPECT_EQ(v->getFrame(), frame_);
    EXPECT_EQ(v->getParentView(), box);
    // An attached view cannot be added again, here or elsewhere.
    auto* other = new CViewContainer(CRect(0, 0, 5, 5), frame_);
    // The refusal takes no reference, so the count stays at 2 and the view remains in its first
    // container.
    EXPECT_FALSE(other->addChild(v));
    EXPECT_EQ(other->childCount(), 0);
    EXPECT_EQ(v->getNbReference(), 2);
    // Without forget only the container's reference goes.
    EXPECT_TRUE(box->detachChild(v, false));
    EXPECT_FALSE(v->isAttached());
    EXPECT_EQ(v->getFrame(), nullptr);
    // The creator's reference is left, so v remains usable and can be added again below.
    EXPECT_EQ(v->getNbReference(), 1);
    // v is no longer a child here, so the call fails and must not release anything, despite the
    // true argument.
    EXPECT_FALSE(box->detachChild(v, true));
    // With forget both go and the view ends.
    box->addChild(v);
    EXPECT_TRUE(box->detachChild(v, true));
    EXPECT_TRUE(logged("v destroyed"));
    // The frame's end detaches and releases the whole tree.
    auto* w = new ProbeView("w", CRect(0, 0, 10, 10));
    box->addChild(w);
    frame_->release();
    // Keeps the fixture's destructor from releasing the frame again.
    frame_ = nullptr;
    EXPECT_TRUE(logged("w destroyed"));
    // Was never added to the frame, so the frame's end did not cover it.
    other->release();
}

TEST_F(ViewTreeTest, MouseDownGoesToTheTopmostHitChildInItsCoordinates)
{
    auto* box = new CViewContainer(CRect(10, 10, 90, 70), frame_);
    auto* below = new ProbeView("below", CRect(0, 0, 40, 40));
    auto* above = new ProbeView("above", CRect(20, 20, 60, 50));
    // hidden and disabled are added last and cover the whole box. They would take each click if
    // routing did not skip them.
    auto* hidden = new ProbeView("hidden", CRect(0, 0, 80, 60));
    hidden->setVisible(false);
    auto* disabled = new ProbeView("disabled", CRect(0, 0, 80, 60));
    disabled->setMouseEnabled(false);
    box->addChild(below);
    box->addChild(above);
    box->addChild(hidden);
    box->addChild(disabled);
    frame_->addChild(box);
    CPoint p { 40, 40 };
    EXPECT_EQ(frame_->handleMouseDown(p, kLButton), kMouseEventHandled);
    // The frame's (40, 40) becomes (30, 30) in the box. Both below and above contain that point,
    // and the one added later gets it.
    EXPECT_EQ(log_.back(), "above down 30,30");
    // The mouse-down view keeps the mouse until the button goes up.
    CPoint m { 5, 5 };
    frame_->handleMouseMove(m, kLButton);
    // The point (5, 5) lies outside the box, yet it still goes to above as 5 - 10 = -5 each way.
    EXPECT_EQ(log_.back(), "above move -5,-5");
    frame_->handleMouseUp(m, kLButton);
    EXPECT_EQ(log_.back(), "above up -5,-5");
    // The first button-up ended the capture, so the second finds no view to go to.
    EXPECT_EQ(frame_->handleMouseUp(m, kLButton), kMouseEventNotHandled);
    // Edges of the hit area count.
    CPoint edge { 50, 50 };
    frame_->handleMouseDown(edge, kLButton);
    EXPECT_EQ(log_.back(), "above down 40,40");
    CPoint outside { 95, 75 };
    // The box ends at (90, 70), so no child of the frame lies under this point.
    EXPECT_EQ(frame_->handleMouseDown(outside, kLButton), kMouseEventNotHandled);
}

TEST_F(ViewTreeTest, ModifierClicksGoToTheListenerFirst)
{
    Listener listener;
    auto* control = new ProbeControl(CRect(0, 0, 20, 20), &listener, 7);
    frame_->addChild(control);
    CPoint p { 5, 5 };
    frame_->handleMouseDown(p, kLButton | kShift);
    // The listener is asked first and answers 0, so the control gets the click as well. 18 is the
    // left button and shift combined.
    EXPECT_EQ(log_, (std::vector<std::string> { "modifier 18", "control down" }));
    listener.takeModifierClicks = true;
    log_.clear();
    EXPECT_EQ(frame_->handleMouseDown(p, kRButton), kMouseEventHandled);
    EXPECT_EQ(log_, (std::vector<std::string> { "modifier 8" }));
    // A click claimed by the listener must not capture the mouse, or later moves would go to a
    // control that never saw the button go down.
    EXPECT_EQ(frame_->getMouseDownView(), nullptr);
}

TEST_F(ViewTreeTest, WheelReachesTheChildAndHorizontalIsNegated)
{
    auto* v = new ProbeView("v", CRect(0, 0, 20, 20));
    frame_->addChild(v);
    EXPECT_TRUE(frame_->handleWheelAxis({ 5, 5 }, CMouseWheelAxis::kHorizontal, 3, 0));
    // Horizontal movement arrives as an ordinary wheel call with the sign turned, 3 becoming -3,
    // while vertical distance passes unchanged.
    EXPECT_EQ(log_.back(), "v wheel -3");
    EXPECT_TRUE(frame_->handleWheel({ 5, 5 }, 2, 0));
    EXPECT_EQ(log_.back(), "v wheel 2");
    EXPECT_FALSE(frame_->handleWheel({ 50, 50 }, 2, 0));
}

TEST_F(ViewTreeTest, ControlDefaultValueOnlyForLeftButtonWithControl)
{
    Listener listener;
    auto* control = new ProbeControl(CRect(0, 0, 20, 20), &listener, 3);
    frame_->addChild(control);
    control->setDefaultValue(0.75f);
    control->setValue(0.1f);
    control->setDirty(false);
    log_.clear();
    // Shift is one modifier too many: the buttons must match exactly, and a refusal makes no edit
    // calls at all.
    EXPECT_FALSE(control->checkDefaultValue(kLButton | kControl | kShift));
    EXPECT_TRUE(log_.empty());
    EXPECT_TRUE(control->checkDefaultValue(kLButton | kControl));
    EXPECT_FLOAT_EQ(control->getValue(), 0.75f);
    // The begin and end calls enclose the change, with the listener on the outside and the editor
    // on the inside. The editor gets the control's tag, 3.
    EXPECT_EQ(log_,
        (std::vector<std::string> { "begin", "editor begin 3", "changed 0.750000", "editor end 3", "end" }));
    EXPECT_EQ(frame_->getFocusView(), control);
}

TEST_F(ViewTreeTest, ControlDirtyFlagAndValueRules)
{
    auto* control = new ProbeControl(CRect(0, 0, 10, 10));
    control->setValue(-1.0f);
    control->setDirty(true);
    // The old value runs one change behind: 0 while the value is -1, and then -1 once the value is
    // 0.3. It also shows that setValue accepts -1 without limiting it.
    EXPECT_FLOAT_EQ(control->getOldValue(), 0.0f);
    control->setValue(0.3f);
    control->setDirty(true);
    EXPECT_FLOAT_EQ(control->getOldValue(), -1.0f);
    control->setDirty(false);
    // A clean flag holds even though the value has just changed.
    EXPECT_FALSE(control->isDirty());
    control->setValue(2.5f);
    // Limiting happens only here: 2.5 is stored as given and brought down to the upper end, 1.
    control->bounceValue();
    EXPECT_FLOAT_EQ(control->getValue(), 1.0f);
    control->release();
}

TEST_F(ViewTreeTest, ReplacedAttributeTakesTheNewSize)
{
    auto* v = new ProbeView("v", CRect(0, 0, 1, 1));
    const char longer[] = "abcdefgh";
    const char shorter[] = "xy";
    ASSERT_TRUE(v->setAttribute(1, 8, longer));
    // Same id with less data. The stored size has to shrink to 2, or a read would return "xy"
    // followed by leftovers of the longer value.
    ASSERT_TRUE(v->setAttribute(1, 2, shorter));
    int32 size = 0;
    char out[16] = {};
    ASSERT_TRUE(v->getAttribute(1, sizeof out, out, size));
    EXPECT_EQ(size, 2);
    EXPECT_EQ(std::string(out, 2), "xy");
    // A buffer of one byte cannot take the two stored, so the call fails instead of returning part
    // of them.
    EXPECT_FALSE(v->getAttribute(1, 1, out, size));
    // A copy carries the attributes.
    CView* copy = v->newCopy();
    // Only the id's presence on the copy is checked. Copy and original are then released
    // separately, since neither was given to a container.
    EXPECT_TRUE(copy->getAttributeSize(1, size));
    copy->release();
    v->release();
}

} // namespace
} // namespace Kolvarden
