/*
 * Turns mouse drags into knob values and lends the knob's events to the text display that belongs
 * to it. OQuelinAnimDial offers each primary press to its companion first; if that takes it,
 * forwarding_ sends the moves, release, keys and tracking calls there until the next press clears
 * the flag. Otherwise the mouse events go to the dial hooks, which OCustomAnimDial replaces with
 * its own drag: press records a reference, dragTo adds up distance and broadcasts, release ends
 * it.
 */
#include "ampsim/OCustomAnimDial.h"

#include "ampsim/OQuelinMultiTextView.h"

namespace qb::ampsim {

namespace {

// Takes the point by value, so the caller's copy stays in the knob's space. The companion's take
// methods expect window points and subtract their own origin.
OPoint inWindow(OEvent& event, OPoint point)
{
    event.toGlobal(point);
    return point;
}

} // namespace

OQuelinAnimDial::OQuelinAnimDial(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OAnimDial(editor, rect, tag)
{
}

bool OQuelinAnimDial::dispatchMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // Cleared before the base dispatches, or a flag left by the previous press would send a
    // tracking call made during this dispatch to the companion.
    forwarding_ = false;
    return OAnimDial::dispatchMouseDown(event, point, buttons, modifiers, ticks);
}

bool OQuelinAnimDial::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    forwarding_ = false;
    // The companion declines a press outside its mouse area, and the dial then gets it. Other
    // buttons go to the dial without asking.
    if ((buttons & kOMousePrimary) != 0 && companion_ != nullptr)
        forwarding_ = companion_->takeMouseDown(event, inWindow(event, point), buttons, modifiers, ticks);
    if (forwarding_)
        return true;
    return dialMouseDown(event, point, buttons, modifiers, ticks);
}

bool OQuelinAnimDial::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (forwarding_ && companion_ != nullptr)
        return companion_->takeMouseMoved(event, inWindow(event, point), buttons, modifiers, ticks);
    return dialMouseMoved(event, point, buttons, modifiers, ticks);
}

bool OQuelinAnimDial::onMouseUp(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // The flag stays set after the release. A field opened by a double click on the display
    // therefore goes on receiving the keys that arrive at the knob.
    if (forwarding_ && companion_ != nullptr)
        return companion_->takeMouseUp(event, inWindow(event, point), buttons, modifiers, ticks);
    return dialMouseUp(event, point, buttons, modifiers, ticks);
}

bool OQuelinAnimDial::onKeyDown(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    if (forwarding_ && companion_ != nullptr)
        return companion_->takeKeyDown(event, character, modifiers, keyCode, ticks);
    return OAnimDial::onKeyDown(event, character, modifiers, keyCode, ticks);
}

bool OQuelinAnimDial::onKeyRepeat(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    if (forwarding_ && companion_ != nullptr)
        return companion_->takeKeyRepeat(event, character, modifiers, keyCode, ticks);
    return OAnimDial::onKeyRepeat(event, character, modifiers, keyCode, ticks);
}

bool OQuelinAnimDial::onKeyUp(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    if (forwarding_ && companion_ != nullptr)
        return companion_->takeKeyUp(event, character, modifiers, keyCode, ticks);
    return OAnimDial::onKeyUp(event, character, modifiers, keyCode, ticks);
}

bool OQuelinAnimDial::onBeginTracking(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (forwarding_ && companion_ != nullptr)
        return companion_->onBeginTracking(event, point, buttons, modifiers, ticks);
    return OAnimDial::onBeginTracking(event, point, buttons, modifiers, ticks);
}

bool OQuelinAnimDial::onEndTracking(bool accept)
{
    if (forwarding_ && companion_ != nullptr)
        return companion_->onEndTracking(accept);
    return OAnimDial::onEndTracking(accept);
}

// The three dial hooks are separate from the event handlers so that a subclass can change the drag
// without losing the forwarding in front of it.
bool OQuelinAnimDial::dialMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    return OAnimDial::onMouseDown(event, point, buttons, modifiers, ticks);
}

bool OQuelinAnimDial::dialMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    return OAnimDial::onMouseMoved(event, point, buttons, modifiers, ticks);
}

bool OQuelinAnimDial::dialMouseUp(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    return OAnimDial::onMouseUp(event, point, buttons, modifiers, ticks);
}

OCustomAnimDial::OCustomAnimDial(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OQuelinAnimDial(editor, rect, tag)
{
}

// The returned dial is not yet attached to anything; the caller has to add it to a page. The same
// strip serves for the active and the inactive look.
OCustomAnimDial* OCustomAnimDial::createCustomAnimDial(OGuiEditor* editor, const ORect& rect, int32_t tag,
    OBitmap* bitmap, int32_t frames, int32_t frameHeight, int32_t startAngle, int32_t endAngle,
    const OPoint& centre)
{
    auto* dial = new OCustomAnimDial(editor, rect, tag);
    dial->setStrip(bitmap, frames, frameHeight, { 0, 0 });
    dial->setInactiveStrip(bitmap, frames, frameHeight, { 0, 0 });
    dial->setAngles(startAngle, endAngle);
    dial->setCenterPoint(centre);
    dial->setMode(kLinear);
    return dial;
}

void OCustomAnimDial::setExclusionRects(const ORect& first, const ORect& second)
{
    first_ = first;
    second_ = second;
}

void OCustomAnimDial::getExclusionRects(ORect& first, ORect& second) const
{
    first = first_;
    second = second_;
}

bool OCustomAnimDial::isExcluded(const OPoint& point) const
{
    return first_.contains(point) || second_.contains(point);
}

bool OCustomAnimDial::dialMouseDown(
    OEvent&, const OPoint& point, OMouseButtons, OModifierKeys modifiers, uint32_t)
{
    // Cleared before the test, so after a press in an excluded rectangle the moves that follow
    // change nothing.
    dragging_ = false;
    if (isExcluded(point))
        return false;
    fine_ = isFineMode(modifiers);
    // Drags are measured from the value at the press and not from the latest one, so rounding does
    // not pile up from move to move.
    reference_ = getValue();
    distance_ = 0;
    last_ = point;
    dragging_ = true;
    return true;
}

bool OCustomAnimDial::dialMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // A move without the primary button means the release went elsewhere, so the drag is finished
    // here as if it had arrived.
    if ((buttons & kOMousePrimary) == 0)
        return dialMouseUp(event, point, buttons, modifiers, ticks);
    if (dragging_)
        dragTo(point, modifiers);
    return true;
}

bool OCustomAnimDial::dialMouseUp(
    OEvent&, const OPoint& point, OMouseButtons, OModifierKeys modifiers, uint32_t)
{
    // The release point still counts, so movement since the last move event is not lost.
    if (dragging_)
        dragTo(point, modifiers);
    dragging_ = false;
    return false;
}

void OCustomAnimDial::dragTo(const OPoint& point, OModifierKeys modifiers)
{
    // Not the dial's: the distance covered in there counts once the pointer is out again.
    if (isExcluded(point))
        return;
    const bool fine = isFineMode(modifiers);
    if (fine != fine_) {
        // Rebased, so switching the fine modifier never makes the value jump.
        fine_ = fine;
        reference_ = getValue();
        distance_ = 0;
    }
    // Right and up both raise the value: going from (10, 20) to (14, 17) adds 4 + 3 = 7. Left and
    // down subtract in the same way.
    distance_ += (point.x - last_.x) + (last_.y - point.y);
    last_ = point;
    // The division drops the remainder from steps but not from distance_, so several small moves
    // still add up to a step.
    int32_t steps = distance_ / kDragDivisor;
    // Noted before the call, which can change reference_ and steps. Steps that were nonzero and
    // come back as 0 are the sign that it rebased.
    const bool movesAway = steps != 0;
    const float v = rebasingOffsetValue(reference_, steps, fine_ ? kFineFactor : 1.0f);
    // Rebased at an end: the distance starts again from there.
    if (movesAway && steps == 0)
        distance_ = 0;
    // Moves too small to change the value broadcast nothing.
    if (!(v == getValue()))
        broadcastValue(getTag(), v);
}

} // namespace qb::ampsim
