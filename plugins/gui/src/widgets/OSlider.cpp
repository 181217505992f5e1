/*
 * Turns mouse movement into a value from 0 to 1, and turns that value back into a handle position
 * or an animation frame. A press stores the start value, the point and the mode state; a move with
 * the primary button held then goes through onMouseMoved() to computeDragValue(), which picks
 * endless, paging or relative dragging. The press has to come first because moves build on what it
 * stored, and the release brings back a cursor that endless mode hid. The switch variant instead
 * takes the position under the pointer and snaps it.
 */
#include "gui/widgets/OSlider.h"

#include "gui/platform/OSaturate.h"
#include "gui/widgets/OAnimLook.h"

OSlider::OSlider(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OControl(editor, rect, tag)
    , orientation_(rect.width() >= rect.height() ? 5 : 10)
{
    const int32_t t = (orientation_ & kHorizontal) != 0 ? rect.height() : rect.width();
    // The handle starts as a square whose side is the pane's extent across the track. Its origin
    // is 0, 0 because getHandleRect() shifts it to the pane and along the travel.
    handleRect_ = { 0, 0, t, t };
}

int32_t OSlider::getTrackLength() const
{
    ORect r;
    getRect(r);
    return (orientation_ & kHorizontal) != 0 ? r.width() : r.height();
}

int32_t OSlider::getHandleLength() const
{
    return (orientation_ & kHorizontal) != 0 ? handleRect_.width() : handleRect_.height();
}

int32_t OSlider::getTravel() const
{
    return getTrackLength() - getHandleLength();
}

void OSlider::getHandleRect(ORect& rect) const
{
    const float v = (orientation_ & kReversed) != 0 ? 1.0f - getValue() : getValue();
    const int32_t travel = getTravel();
    // Adding 0.5 before the cut rounds to the nearest pixel: a travel of 75 at value 0.5 gives
    // 38.0, so 38. The next line keeps the handle from leaving the track at either end.
    int32_t pos = oSaturatingTrunc(static_cast<double>(static_cast<float>(travel) * v + 0.5f));
    pos = pos < 0 ? 0 : (pos > travel ? travel : pos);
    ORect pane;
    getRect(pane);
    const OPoint shift = (orientation_ & kHorizontal) != 0 ? OPoint { pos, 0 } : OPoint { 0, pos };
    rect = handleRect_.moved({ pane.left, pane.top }).moved(shift);
}

int32_t OSlider::hitPart(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // The base test comes first, so a point it refuses is never reported as handle or track.
    if (!OControl::hitTest(event, point, buttons, modifiers, ticks))
        return kHitNone;
    ORect handle;
    getHandleRect(handle);
    return handle.contains(point) ? kHitHandle : kHitTrack;
}

bool OSlider::hitTest(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    return hitPart(event, point, buttons, modifiers, ticks) != kHitNone;
}

// Inverse of getHandleRect() for a pointer. With a track of 100 and a travel of 80, h is 10, half
// the handle, so a point 50 pixels from the start gives (50 - 10) / 80 = 0.5 and the handle ends
// up centred under it. A travel equal to the track makes h zero.
float OSlider::valueAlong(const OPoint& point, int32_t travel) const
{
    ORect pane;
    getRect(pane);
    const int32_t o = (orientation_ & kHorizontal) != 0 ? pane.left : pane.top;
    const int32_t h = (getTrackLength() - travel) / 2;
    float x = static_cast<float>(along(point) - h - o) / static_cast<float>(travel);
    if ((orientation_ & kReversed) != 0)
        x = 1.0f - x;
    return oClampNormalized(x);
}

float OSlider::valueAtPoint(OEvent&, const OPoint& point, OMouseButtons, OModifierKeys, uint32_t)
{
    return valueAlong(point, getTravel());
}

bool OSlider::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    const int32_t d = hitPart(event, point, buttons, modifiers, ticks);
    fineActive_ = isFineMode(modifiers);
    startValue_ = getValue();
    pressValue_ = startValue_;
    lastPoint_ = point;
    pressPoint_ = point;
    pixelAccum_ = 0;
    fineOffset_ = 0;
    pageDirection_ = 0;
    nextPageTime_ = 0;
    pointerShown_ = true;
    // Without the primary button this runs through onMouseMoved() into onMouseUp(), which returns
    // false, so no drag begins.
    if ((buttons & kOMousePrimary) == 0)
        return onMouseMoved(event, point, buttons, modifiers, ticks);
    const float v = valueAtPoint(event, point, buttons, modifiers, ticks);
    switch (mode_) {
    case kEndless:
        // The pointer is put back at the press after every move, so it is hidden until onMouseUp()
        // shows it again.
        event.hideCursor();
        pointerShown_ = false;
        break;
    case kJump:
        // Stored even when fine mode holds the jump back: releasing the modifier during the drag
        // restarts from pressValue_, which is where a plain jump would have begun.
        pressValue_ = v;
        if (fineActive_)
            return true;
        startValue_ = v;
        broadcastValue(getTag(), v);
        return true;
    case kHandleOnly:
        // Only a press on the handle starts a drag in this mode; track and label presses are
        // refused.
        if (d != kHitHandle)
            return false;
        break;
    case kPage:
        // Direction 0 drags the handle normally, 1 pages up, 2 pages down and 3 holds the value
        // still until the next press.
        if (d == kHitHandle)
            pageDirection_ = 0;
        else if (d == kHitLabel)
            pageDirection_ = 3;
        else
            pageDirection_ = v > startValue_ ? 1 : 2;
        break;
    default:
        break;
    }
    // Treated as a first move: a page press takes its first step here, while a relative drag sees
    // no distance yet and keeps the value.
    return onMouseMoved(event, point, buttons, modifiers, ticks);
}

bool OSlider::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if ((buttons & kOMousePrimary) == 0)
        return onMouseUp(event, point, buttons, modifiers, ticks);
    const bool f = isFineMode(modifiers);
    if (f != fineActive_) {
        fineActive_ = f;
        if (mode_ == kEndless) {
            // Endless mode has no absolute pointer position to return to, so either switch simply
            // restarts from the current value.
            startValue_ = getValue();
            pixelAccum_ = 0;
        } else {
            // Releasing the modifier puts the handle back where a plain drag would have it.
            startValue_ = f ? getValue() : pressValue_;
            // The distance so far is set aside when fine mode begins, so only later pixels are
            // scaled. With a travel of 100 and a factor of 0.1, a press at 0.2 dragged 30 pixels
            // gives 0.5, and 10 fine pixels more give 0.51. After the modifier is released, the
            // full distance counts from 0.2 again, at the next movement along the track.
            fineOffset_ = f ? pixelAccum_ : 0;
        }
    }
    const float v = computeDragValue(event, point, buttons, modifiers, ticks);
    if (!(v == getValue()))
        broadcastValue(getTag(), v);
    if (pointerShown_) {
        lastPoint_ = point;
    } else {
        // Every move is measured from the press, so the drag never runs out of screen.
        event.setMousePosition(pressPoint_);
        lastPoint_ = pressPoint_;
    }
    return true;
}

bool OSlider::onMouseUp(OEvent& event, const OPoint&, OMouseButtons, OModifierKeys, uint32_t)
{
    // The flag makes this harmless to repeat: once the cursor is back, a second call leaves it and
    // the pointer alone.
    if (!pointerShown_) {
        event.setMousePosition(pressPoint_);
        event.showCursor();
        pointerShown_ = true;
    }
    return false;
}

float OSlider::computeDragValue(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (mode_ == kEndless)
        return pinnedDragValue(event, point, buttons, modifiers, ticks);
    // A page press that landed on the handle has direction 0 and so drops through to the relative
    // drag.
    if (pageDirection_ != 0)
        return pageValue(event, point, buttons, modifiers, ticks);
    return relativeDragValue(event, point, buttons, modifiers, ticks);
}

float OSlider::relativeDragValue(OEvent&, const OPoint& point, OMouseButtons, OModifierKeys, uint32_t)
{
    const int32_t a = along(point);
    const int32_t last = along(lastPoint_);
    if (a == last)
        return getValue();
    // The value is worked out from the start value and the total distance, not from the last
    // result, so rounding does not build up. Overshoot is remembered too: with a travel of 100, 30
    // pixels up from 0.9 stop at 1.0, and the first 20 pixels back change nothing.
    pixelAccum_ += a - last;
    float r = static_cast<float>(pixelAccum_ - fineOffset_) / static_cast<float>(getTravel())
        * (fineActive_ ? fineFactor_ : 1.0f);
    if ((orientation_ & kReversed) != 0)
        r = -r;
    return oClampNormalized(r + startValue_);
}

float OSlider::pinnedDragValue(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    const float r = relativeDragValue(event, point, buttons, modifiers, ticks);
    // Rebased at either end, so a reversal there takes effect at once.
    if ((r <= 0.0f && pixelAccum_ < 0) || (r >= 1.0f && pixelAccum_ > 0)) {
        startValue_ = r;
        pixelAccum_ = 0;
    }
    return r;
}

float OSlider::pageValue(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // Between steps the current value is returned, which makes onMouseMoved() broadcast nothing.
    // Repeats therefore depend on further calls arriving after the due time.
    if (pageDirection_ == 3 || nextPageTime_ >= ticks)
        return getValue();
    const float c = getValue();
    // The pointer is read again at every step, so paging follows it and ends once the value has
    // reached or passed it. Direction 3 then keeps the value from swinging back and forth around
    // the pointer.
    const float p = valueAtPoint(event, point, buttons, modifiers, ticks);
    float result = c;
    if (pageDirection_ == 1 && p > c)
        result = offsetValue(c, 1, 1.0f);
    else if (pageDirection_ == 2 && p < c)
        result = offsetValue(c, -1, 1.0f);
    else
        pageDirection_ = 3;
    // The first repeat waits 500 ticks, later ones 30. Fine mode stretches the later wait: a
    // factor of 0.1 makes it 300.
    if (nextPageTime_ == 0)
        nextPageTime_ = ticks + 500;
    else
        nextPageTime_ = ticks + static_cast<uint32_t>(30.0f / (fineActive_ ? fineFactor_ : 1.0f));
    return result;
}

OKnobSlider::OKnobSlider(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OSlider(editor, rect, tag)
{
}

void OKnobSlider::onDraw(OCanvas& canvas, uint32_t ticks)
{
    ORect r;
    getDrawRect(r);
    drawBack(canvas, ticks, r);
    ORect handle;
    getHandleRect(handle);
    // Painted after the background, at the position getHandleRect() derives from the value.
    drawKnob(canvas, ticks, handle);
}

void OKnobSlider::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    ORect r;
    getDrawRect(r);
    drawInactiveBack(canvas, ticks, r);
    ORect handle;
    getHandleRect(handle);
    drawInactiveKnob(canvas, ticks, handle);
}

namespace {

// Splits the value range into equal bands, one per frame: with 10 frames, 0.37 gives 3.7 and so
// frame 3, while 1.0 gives 10 itself.
int32_t sliderFrame(float value, int32_t count)
{
    return oSaturatingTrunc(static_cast<double>(value * static_cast<float>(count)));
}

} // namespace

OAnimSlider::OAnimSlider(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OSlider(editor, rect, tag)
{
}

void OAnimSlider::onDraw(OCanvas& canvas, uint32_t ticks)
{
    oDrawAnimLook(*this, *this, *this, canvas, ticks, sliderFrame(getValue(), frameCount()), true);
}

void OAnimSlider::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    // The inactive look has its own frame count, so the same value may select a different index
    // here than in onDraw().
    oDrawAnimLook(*this, *this, *this, canvas, ticks, sliderFrame(getValue(), inactiveFrameCount()), false);
}

OSlideSwitch::OSlideSwitch(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OSlider(editor, rect, tag)
{
    OSlider::setMode(kJump);
}

void OSlideSwitch::setMode(int32_t)
{
    // The requested mode is ignored because a switch works only by jumping. The call is qualified
    // since an unqualified one would call this method again without end.
    OSlider::setMode(kJump);
}

int32_t OSlideSwitch::getTravel() const
{
    // Counts the whole track, with no handle length taken off, so valueAlong() maps the pane's two
    // edges exactly to 0 and 1.
    return getTrackLength();
}

int32_t OSlideSwitch::positionAt(OEvent&, const OPoint& point, OMouseButtons, OModifierKeys, uint32_t)
{
    ORect r;
    getRect(r);
    // Position rects are looked up relative to the pane's top left corner; -1 means that none
    // contains the point.
    return positions_.at(point, { r.left, r.top });
}

void OSlideSwitch::addPosition(const ORect& rect, int32_t index)
{
    positions_.add(rect, index);
}

void OSlideSwitch::addPositions(const ORect* rects, int32_t count)
{
    positions_.addAll(rects, count);
}

int32_t OSlideSwitch::hitPart(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // Labels are tested before the pane, so a label can take a hit that the slider's own test
    // would refuse.
    if (positionAt(event, point, buttons, modifiers, ticks) != -1)
        return kHitLabel;
    return OSlider::hitPart(event, point, buttons, modifiers, ticks);
}

bool OSlideSwitch::hitTest(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    return hitPart(event, point, buttons, modifiers, ticks) != kHitNone;
}

bool OSlideSwitch::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    const int32_t i = positionAt(event, point, buttons, modifiers, ticks);
    if (i != -1)
        broadcastValue(getTag(), valueOfPosition(i));
    return OSlider::onMouseDown(event, point, buttons, modifiers, ticks);
}

float OSlideSwitch::valueAtPoint(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    return snappedValue(OSlider::valueAtPoint(event, point, buttons, modifiers, ticks));
}

// Drags are absolute: the position under the pointer wins, and the accumulated distance and the
// fine factor play no part.
float OSlideSwitch::computeDragValue(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    return valueAtPoint(event, point, buttons, modifiers, ticks);
}

OAnimSlideSwitch::OAnimSlideSwitch(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OSlideSwitch(editor, rect, tag)
{
}

void OAnimSlideSwitch::onDraw(OCanvas& canvas, uint32_t ticks)
{
    // The step index selects the frame directly, unlike OAnimSlider, which scales the value by the
    // frame count.
    oDrawAnimLook(*this, *this, *this, canvas, ticks, getStepIndex(), true);
}

void OAnimSlideSwitch::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    oDrawAnimLook(*this, *this, *this, canvas, ticks, getStepIndex(), false);
}
