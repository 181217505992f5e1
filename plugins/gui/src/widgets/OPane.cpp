/*
 * Gives every pane its rectangle, its state flags and its routes for drawing and input. The
 * dispatch methods test the flags where needed, pass the point through inOwnSpace and call the
 * matching handler, which derived classes override. Visible, active and enabled states also depend
 * on the parents, so one change to a view reaches everything inside it. Setters mark a pane dirty,
 * update draws it if it is dirty or touched by the update rectangle, and draw clears the mark.
 */
#include "gui/widgets/OPane.h"

#include "gui/platform/OCanvas.h"
#include "gui/widgets/OGuiEditor.h"
#include "gui/widgets/OView.h"

namespace {

bool isEmpty(const ORect& r)
{
    // Only the all-zero rectangle counts. One such as 5, 5, 5, 5 has no area but is not empty
    // here.
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// A sub-rectangle relative to the pane's top-left in the parent's coordinates; the empty one
// stands for the whole pane.
ORect subRect(const ORect& pane, const ORect& sub)
{
    if (isEmpty(sub))
        return pane;
    // For a pane at 10, 20 the sub-rectangle 5, 5, 25, 15 becomes 15, 25, 35, 35.
    return sub.moved({ pane.left, pane.top });
}

} // namespace

OPane::OPane(OGuiEditor* editor)
    : editor_(editor)
{
}

OPane::~OPane()
{
    editor_ = nullptr;
    if (parent_ != nullptr) {
        // The parent must forget this pane, or it would keep a pointer to a destroyed object.
        parent_->removeChild(this);
        parent_ = nullptr;
    }
}

void OPane::setRect(const ORect& rect)
{
    if (rect == rect_)
        return;
    rect_ = rect;
    setDirty(true);
}

void OPane::setPosition(const OPoint& point)
{
    // Only the corner moves: 10, 20, 60, 40 set to 0, 5 becomes 0, 5, 50, 25.
    setRect({ point.x, point.y, point.x + rect_.width(), point.y + rect_.height() });
}

void OPane::getGlobalOrigin(OPoint& point) const
{
    // This is the origin of the space the pane's rectangle is given in, so its own position is not
    // included. A child at 5, 5 in a parent at 10, 20, itself without a parent, gets 10, 20.
    point = {};
    if (parent_ == nullptr)
        return;
    OPoint parentOrigin;
    parent_->getGlobalOrigin(parentOrigin);
    OPoint parentPosition;
    parent_->getPosition(parentPosition);
    point = parentOrigin + parentPosition;
}

void OPane::update(OCanvas& canvas, uint32_t ticks, const ORect& updateRect)
{
    if (!isVisible())
        return;
    if (isDirty() || isInUpdateRect(canvas, ticks, updateRect))
        draw(canvas, ticks);
}

void OPane::drawLook(OCanvas& canvas, uint32_t ticks)
{
    if (!isVisible())
        return;
    OCanvasStateSt state(&canvas);
    ORect clip;
    getDrawRect(clip);
    // The clip keeps both looks inside the draw rectangle, which may be smaller than the pane.
    canvas.setClipRect(clip);
    if (isActive())
        onDraw(canvas, ticks);
    else
        onDrawInactive(canvas, ticks);
}

void OPane::draw(OCanvas& canvas, uint32_t ticks)
{
    drawLook(canvas, ticks);
    // The mark is cleared even if the pane was hidden and drawLook painted nothing.
    setDirty(false);
}

// Decides whether a press completes a double click, either from the event's own flag or from the
// time since the last press. With a limit of 250 ticks, presses at 100, 300, 500 and 700 on one
// point count as single, double, single, double, if the first is single.
bool OPane::registerClick(OEvent& event, const OPoint& point, OMouseButtons buttons, uint32_t ticks)
{
    bool isDouble = false;
    if (lastClickWasDouble_) {
        // Never three in a row: the press after a double click is a single click again.
        lastClickWasDouble_ = false;
    } else {
        // Elapsed time in unsigned arithmetic, so a clock that wrapped in between still
        // measures the real interval.
        const bool inTime = event.marksDoubleClicks() ? (buttons & kOMouseDoubleClick) != 0
                                                      : ticks - lastClickTicks_ <= event.getDoubleClickTime();
        // The point must be exactly the same, so a press one pixel away is a single click.
        isDouble = inTime && point == lastClickPoint_;
        lastClickWasDouble_ = isDouble;
    }
    lastClickTicks_ = ticks;
    lastClickPoint_ = point;
    return isDouble;
}

OMouseButtons OPane::withDoubleClickFlag(OMouseButtons buttons) const
{
    // Moves and the release carry the verdict of the last press, whatever flag came in with them.
    return lastClickWasDouble_ ? (buttons | kOMouseDoubleClick) : (buttons & ~kOMouseDoubleClick);
}

bool OPane::dispatchMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (!isVisible() || !isEnabled())
        return false;
    // Registered before tracking is offered, so a press taken by tracking still counts towards the
    // next double click.
    const bool isDouble = registerClick(event, point, buttons, ticks);
    // The pane's own verdict replaces the incoming flag, so a third quick press arrives without it
    // even if the event set it.
    buttons = isDouble ? (buttons | kOMouseDoubleClick) : (buttons & ~kOMouseDoubleClick);
    // Tracking comes first, and onMouseDown is called only if it is declined.
    if (dispatchBeginTracking(event, point, buttons, modifiers, ticks))
        return true;
    return inOwnSpace(
        event, point, [&](const OPoint& p) { return onMouseDown(event, p, buttons, modifiers, ticks); });
}

bool OPane::dispatchMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (!isVisible() || !isEnabled())
        return dispatchMouseUp(event, point, buttons, modifiers, ticks);
    buttons = withDoubleClickFlag(buttons);
    return inOwnSpace(
        event, point, [&](const OPoint& p) { return onMouseMoved(event, p, buttons, modifiers, ticks); });
}

bool OPane::dispatchMouseUp(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    buttons = withDoubleClickFlag(buttons);
    return inOwnSpace(
        event, point, [&](const OPoint& p) { return onMouseUp(event, p, buttons, modifiers, ticks); });
}

bool OPane::dispatchWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks)
{
    if (!isVisible() || !isWheelEnabled())
        return false;
    return inOwnSpace(event, point, [&](const OPoint& p) { return onWheel(event, p, distance, ticks); });
}

bool OPane::dispatchKeyDown(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    if (!isVisible() || !isKeyEnabled())
        return false;
    // Key events have no position, so an empty point is passed and the lambda ignores it.
    return inOwnSpace(
        event, {}, [&](const OPoint&) { return onKeyDown(event, character, modifiers, keyCode, ticks); });
}

bool OPane::dispatchKeyRepeat(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    if (!isVisible() || !isKeyEnabled())
        return false;
    return inOwnSpace(
        event, {}, [&](const OPoint&) { return onKeyRepeat(event, character, modifiers, keyCode, ticks); });
}

bool OPane::dispatchKeyUp(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    // Sent without testing the flags, so a key pressed before the pane was hidden or disabled can
    // still be released.
    return inOwnSpace(
        event, {}, [&](const OPoint&) { return onKeyUp(event, character, modifiers, keyCode, ticks); });
}

bool OPane::dispatchBeginTracking(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (!isVisible() || !isEnabled())
        return false;
    const bool tracking = inOwnSpace(
        event, point, [&](const OPoint& p) { return onBeginTracking(event, p, buttons, modifiers, ticks); });
    // The editor learns of the tracking pane only once the handler has accepted.
    if (tracking && editor_ != nullptr)
        editor_->setTrackingPane(this);
    return tracking;
}

bool OPane::dispatchEndTracking(bool accept)
{
    // Nothing of the pane is touched after its handler: ending an edit may remove the pane.
    OGuiEditor* editor = editor_;
    const bool result = onEndTracking(accept);
    if (editor != nullptr)
        editor->setTrackingPane(nullptr);
    return result;
}

void OPane::dispatchMouseEnter(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (!isVisible() || !isEnabled())
        return;
    if (editor_ != nullptr)
        editor_->tooltipEnter(this);
    inOwnSpace(event, point, [&](const OPoint& p) { onMouseEnter(event, p, buttons, modifiers, ticks); });
}

void OPane::dispatchMouseExit(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // Unlike entering, leaving is not tied to the flags, so a pane hidden under the mouse still
    // ends its tooltip.
    if (editor_ != nullptr)
        editor_->tooltipExit();
    inOwnSpace(event, point, [&](const OPoint& p) { onMouseExit(event, p, buttons, modifiers, ticks); });
}

void OPane::dispatchIdle(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // Hidden and disabled panes get idle calls too.
    inOwnSpace(event, point, [&](const OPoint& p) { onIdle(event, p, buttons, modifiers, ticks); });
}

bool OPane::isInUpdateRect(OCanvas& canvas, uint32_t ticks, const ORect& updateRect)
{
    // An all-zero update rectangle means there is nothing to update, not the whole pane.
    if (!isVisible() || isEmpty(updateRect))
        return false;
    OCanvasStateSt state(&canvas);
    // A copy, because toLocalRect changes the rectangle it is given.
    ORect local = updateRect;
    canvas.toLocalRect(local);
    return intersects(canvas, ticks, local);
}

OPane* OPane::findPaneAt(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // Disabled panes are not found, so the mouse reaches what lies behind them.
    if (!isVisible() || !isEnabled())
        return nullptr;
    const bool hit = inOwnSpace(
        event, point, [&](const OPoint& p) { return hitTest(event, p, buttons, modifiers, ticks); });
    return hit ? this : nullptr;
}

void OPane::show()
{
    if (visible_)
        return;
    visible_ = true;
    setDirty(true);
}

void OPane::hide()
{
    if (!visible_)
        return;
    visible_ = false;
    // A hidden pane has nothing to draw. Repainting what it covered is up to the caller, as
    // OMultiTextView::showOnly does by marking itself dirty.
    setDirty(false);
}

void OPane::showByTag(int32_t tag)
{
    if (tagMatches(tag))
        show();
}

void OPane::hideByTag(int32_t tag)
{
    if (tagMatches(tag))
        hide();
}

bool OPane::isVisible() const
{
    // Showing a child of a hidden parent sets the child's flag, but it becomes visible only along
    // with the parent.
    return visible_ && (parent_ == nullptr || parent_->isVisible());
}

void OPane::setDirtyByTag(int32_t tag, bool dirty)
{
    if (tagMatches(tag))
        setDirty(dirty);
}

bool OPane::isDirty() const
{
    // Here a parent adds to the state instead of limiting it: if the parent is dirty, its children
    // count as dirty and are redrawn with it.
    return dirty_ || (parent_ != nullptr && parent_->isDirty());
}

void OPane::setActive(bool active)
{
    // Compares the pane's own flag, not isActive, which also depends on the parents.
    if (active == active_)
        return;
    active_ = active;
    setDirty(true);
}

void OPane::setActiveByTag(int32_t tag, bool active)
{
    if (tagMatches(tag))
        setActive(active);
}

bool OPane::isActive() const
{
    return active_ && (parent_ == nullptr || parent_->isActive());
}

void OPane::getDrawRect(ORect& rect) const
{
    rect = subRect(rect_, drawRect_);
}

void OPane::setEnabledByTag(int32_t tag, bool enabled)
{
    if (tagMatches(tag))
        setEnabled(enabled);
}

bool OPane::isEnabled() const
{
    return enabled_ && (parent_ == nullptr || parent_->isEnabled());
}

void OPane::getMouseRect(ORect& rect) const
{
    rect = subRect(rect_, mouseRect_);
}

void OPane::setWheelEnabledByTag(int32_t tag, bool enabled)
{
    if (tagMatches(tag))
        setWheelEnabled(enabled);
}

bool OPane::isWheelEnabled() const
{
    return wheelEnabled_ && (parent_ == nullptr || parent_->isWheelEnabled());
}

void OPane::setKeyEnabledByTag(int32_t tag, bool enabled)
{
    if (tagMatches(tag))
        setKeyEnabled(enabled);
}

bool OPane::isKeyEnabled() const
{
    return keyEnabled_ && (parent_ == nullptr || parent_->isKeyEnabled());
}

void OPane::setTooltipText(const char* text)
{
    // Null is stored as an empty text.
    tooltipText_ = text != nullptr ? text : "";
    if (editor_ != nullptr)
        editor_->enableTooltip();
}

void OPane::onDraw(OCanvas&, uint32_t) { }

void OPane::onDrawInactive(OCanvas&, uint32_t) { }

bool OPane::onMouseDown(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t)
{
    // False tells the dispatcher that the event was not taken. The other default handlers with a
    // result do the same.
    return false;
}

bool OPane::onMouseMoved(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t)
{
    return false;
}

bool OPane::onMouseUp(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t)
{
    return false;
}

bool OPane::onWheel(OEvent&, const OPoint&, int32_t, uint32_t)
{
    return false;
}

bool OPane::onKeyDown(OEvent&, char, OModifierKeys, int32_t, uint32_t)
{
    return false;
}

bool OPane::onKeyRepeat(OEvent&, char, OModifierKeys, int32_t, uint32_t)
{
    return false;
}

bool OPane::onKeyUp(OEvent&, char, OModifierKeys, int32_t, uint32_t)
{
    return false;
}

bool OPane::onBeginTracking(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t)
{
    return false;
}

bool OPane::onEndTracking(bool)
{
    return false;
}

void OPane::onMouseEnter(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t) { }

void OPane::onMouseExit(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t) { }

void OPane::onIdle(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t) { }

bool OPane::intersects(OCanvas&, uint32_t, const ORect& rect)
{
    ORect d;
    getDrawRect(d);
    // The comparisons are strict, so rectangles that only share an edge do not meet: a right edge
    // at 50 against a left edge at 50 gives false.
    return d.left < rect.right && d.top < rect.bottom && d.right > rect.left && d.bottom > rect.top;
}

bool OPane::hitTest(OEvent&, const OPoint& point, OMouseButtons, OModifierKeys, uint32_t)
{
    ORect m;
    // The mouse rectangle decides, not the draw rectangle, so the area that reacts can differ from
    // the one that is painted.
    getMouseRect(m);
    return m.contains(point);
}
