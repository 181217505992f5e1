/*
 * Turns pointer positions into dial values and dial values into picture frames. Angles are whole
 * degrees, and OVectorToDegree measures them from a reference angle in the gap of the dial's arc,
 * so positions along the arc rise from start to end without wrapping. A press goes through hitPart
 * and setupGeometry and fixes the start value, last angle and last point; each move adds to an
 * accumulator and broadcasts the result if it differs from the current value. ORotarySwitch
 * overrides the geometry, hit test and value steps to work in fixed positions, and the two
 * animated classes choose a frame to draw.
 */
#include "gui/widgets/ODial.h"

#include <cmath>

#include "gui/platform/OSaturate.h"
#include "gui/widgets/OAnimLook.h"

// Gives 0 to 359 for negative input too, where % alone would keep the sign: -1 gives 359 - 0 = 359
// and -360 gives 359 - 359 = 0. Adding one before negating keeps the lowest int32_t value from
// overflowing.
int32_t oWrap360(int32_t angle)
{
    if (angle < 0)
        return 359 - ((-(angle + 1)) % 360);
    return angle % 360;
}

// Gives -180 to 179, the signed short way round: 350 becomes 530, wraps to 170 and ends as -10.
// Exactly half a turn comes out as -180.
int32_t oWrap180(int32_t angle)
{
    return oWrap360(angle + 180) - 180;
}

void OVectorToDegree::setRange(int32_t start, int32_t end)
{
    startAngle_ = start;
    endAngle_ = end;
}

// Finds the middle of the gap, the zero of all relative angles. Clockwise from 45 to 315, the
// midpoint 180 lies on the arc, so the opposite side is taken: 360, wrapped to 0. If the range
// runs against the direction, as clockwise from 270 to 90, the arc passes through zero and the
// midpoint 180 already lies in the gap.
int32_t OVectorToDegree::getReferenceAngle() const
{
    const int32_t c = (startAngle_ + endAngle_) / 2;
    int32_t r = c + 180;
    if ((directionFlags_ & kClockwise) != 0 && endAngle_ < startAngle_)
        r = c;
    if ((directionFlags_ & kCounterClockwise) != 0 && startAngle_ < endAngle_)
        r = c;
    return oWrap360(r);
}

// Degrees run clockwise on screen from straight below the center: below gives 0, left 90, above
// 180 and right 270. The center itself counts as 270, because atan2 of two zeros is 0.
int32_t OVectorToDegree::angleOf(const OPoint& point) const
{
    // The y difference is taken the other way round from x because screen y grows downward, while
    // atan2 expects it to grow upward.
    const float dy = static_cast<float>(center_.y - point.y);
    const float dx = static_cast<float>(point.x - center_.x);
    const float a = std::atan2(dy, dx);
    const float scaled = a * 360.0f;
    const int32_t degrees = oSaturatingTrunc(static_cast<double>(scaled) / 6.283185307179586);
    return oWrap360(270 - degrees);
}

// Counterclockwise dials subtract from the reference, so relative angles grow along the arc in
// both directions. toAbsolute is the exact inverse, as long as the range and the direction flags
// have not changed in between.
int32_t OVectorToDegree::toRelative(int32_t angle) const
{
    const int32_t ref = getReferenceAngle();
    if ((directionFlags_ & kCounterClockwise) != 0)
        return oWrap360(ref - angle + 360);
    return oWrap360(angle - ref);
}

int32_t OVectorToDegree::toAbsolute(int32_t relative) const
{
    const int32_t ref = getReferenceAngle();
    if ((directionFlags_ & kCounterClockwise) != 0)
        return oWrap360(ref - relative + 360);
    return oWrap360(relative + ref);
}

ODial::ODial(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OControl(editor, rect, tag)
    , center_ { rect.width() / 2, rect.height() / 2 }
{
}

void ODial::setAngles(int32_t start, int32_t end)
{
    startAngle_ = start;
    endAngle_ = end;
}

void ODial::setGrabTolerance(int32_t degrees)
{
    grabTolerance_ = degrees < 0 ? 0 : (degrees > 90 ? 90 : degrees);
}

// A grabbed dial has its whole range turned by half a turn. The relative start and end stay as
// they were, but a given point now reads 180 degrees further round, so the press is matched on the
// side opposite the value's own angle.
void ODial::setupGeometry(int32_t, bool grabbed, OVectorToDegree& g)
{
    const int32_t shift = grabbed ? 180 : 0;
    g.setRange(startAngle_ - shift, endAngle_ - shift);
    g.setDirectionFlags(directionFlags_);
    ORect r;
    getRect(r);
    // center_ is relative to the dial's own corner, while mouse points share the coordinates of
    // getRect, so the corner is added.
    g.setCenter(center_ + OPoint { r.left, r.top });
}

// Says which part a point meets. The indicator is told apart only in circular jump mode with grab
// mode on; otherwise a point inside the control is simply the dial.
int32_t ODial::hitPart(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (!OControl::hitTest(event, point, buttons, modifiers, ticks))
        return kHitNone;
    if (dragMode_ != kCircularJump || !grabMode_)
        return kHitDial;
    OVectorToDegree g;
    setupGeometry(dragMode_, true, g);
    const int32_t c = g.relativeAngleOf(point);
    const int32_t s = g.getRelativeStart();
    const int32_t e = g.getRelativeEnd();
    // The angle where the current value sits: with an arc from 45 to 315 and value 0.5 this is 0.5
    // * 270 + 45 = 180. A tolerance of 10 then accepts 170 to 190.
    const int32_t at = oSaturatingTrunc(
        static_cast<double>(getValue() * static_cast<float>(e - s) + static_cast<float>(s)));
    return at - grabTolerance_ <= c && c <= at + grabTolerance_ ? kHitIndicator : kHitDial;
}

bool ODial::hitTest(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    return hitPart(event, point, buttons, modifiers, ticks) != kHitNone;
}

// Signed distance in degrees by which a point lies outside the arc, 0 inside it. With an arc from
// 45 to 315, a point at 20 gives -25 and one at 330 gives 15.
int32_t ODial::overshootOf(const OPoint& point) const
{
    const int32_t g = geometry_.relativeAngleOf(point);
    const int32_t s = geometry_.getRelativeStart();
    const int32_t e = geometry_.getRelativeEnd();
    if (g < s)
        return g - s;
    if (g > e)
        return g - e;
    return 0;
}

// Records everything a drag later builds on, so the state must be complete before the call to
// onMouseMoved. That call sees the same point and angle as stored here, so a primary press leaves
// the value alone in the modes that do not jump.
bool ODial::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    const int32_t d = hitPart(event, point, buttons, modifiers, ticks);
    if (d == kHitRefused)
        return false;
    fineActive_ = isFineMode(modifiers);
    startValue_ = getValue();
    lastPoint_ = point;
    grabbed_ = d == kHitIndicator;
    setupGeometry(dragMode_, grabbed_, geometry_);
    lastAngle_ = geometry_.relativeAngleOf(point);
    angleAccum_ = 0;
    pixelAccum_ = 0;
    if ((buttons & kOMousePrimary) == 0 || dragMode_ != kCircularJump)
        return onMouseMoved(event, point, buttons, modifiers, ticks);
    // In fine mode a press does not jump to the pointer; the drag goes on from the value read
    // above.
    if (fineActive_)
        return true;
    startValue_ = valueAtPoint(event, point, buttons, modifiers, ticks);
    // A press in the gap has to be turned back out of it before the value moves.
    angleAccum_ = overshootOf(point);
    // For a label, ORotarySwitch::onMouseDown has already broadcast the value that belongs to it.
    if (d != kHitLabel)
        broadcastValue(getTag(), startValue_);
    return true;
}

bool ODial::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // Without the primary button the drag is over, and the false from onMouseUp becomes the result
    // here.
    if ((buttons & kOMousePrimary) == 0)
        return onMouseUp(event, point, buttons, modifiers, ticks);
    const bool f = isFineMode(modifiers);
    if (f != fineActive_) {
        // Rebased, so switching the fine modifier never makes the value jump.
        fineActive_ = f;
        // The fine factor scales the whole accumulated distance, not just the latest step, so a
        // changed factor needs a new start value and accumulator.
        setupGeometry(dragMode_, grabbed_, geometry_);
        if (dragMode_ == kLinear) {
            startValue_ = getValue();
            pixelAccum_ = 0;
        } else if (dragMode_ == kCircularJump && !f) {
            startValue_ = valueAtPoint(event, point, buttons, modifiers, ticks);
            angleAccum_ = overshootOf(point);
        } else {
            startValue_ = getValue();
            angleAccum_ = 0;
        }
    }
    const float v = computeDragValue(event, point, buttons, modifiers, ticks);
    if (!(v == getValue()))
        broadcastValue(getTag(), v);
    // Stored after the value is computed, because linearDragValue measures its step from the
    // previous point.
    lastPoint_ = point;
    return true;
}

bool ODial::onMouseUp(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t)
{
    return false;
}

float ODial::computeDragValue(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (dragMode_ == kLinear)
        return linearDragValue(event, point, buttons, modifiers, ticks);
    return circularDragValue(event, point, buttons, modifiers, ticks);
}

// Share of the arc covered at the point: 180 on an arc from 45 to 315 gives 135 / 270 = 0.5.
// Points in the gap fall outside the normalized range and are clamped to the nearer end.
float ODial::valueAtPoint(OEvent&, const OPoint& point, OMouseButtons, OModifierKeys, uint32_t)
{
    const int32_t s = geometry_.getRelativeStart();
    const int32_t e = geometry_.getRelativeEnd();
    return oClampNormalized(
        static_cast<float>(geometry_.relativeAngleOf(point) - s) / static_cast<float>(e - s));
}

// From 350 to 10 the raw difference is -340, which oWrap180 turns into a step of 20. The
// accumulator itself is not clamped, so a turn past the end of the arc has to be undone before the
// value moves again. On a span of 270, an accumulated 27 degrees adds 0.1, times the fine factor
// if active.
float ODial::circularDragValue(OEvent&, const OPoint& point, OMouseButtons, OModifierKeys, uint32_t)
{
    const int32_t d = geometry_.relativeAngleOf(point);
    if (d == lastAngle_)
        return getValue();
    // Each step is taken the shorter way round, so turning through the gap does not jump.
    angleAccum_ += oWrap180(d - lastAngle_);
    lastAngle_ = d;
    const int32_t span = geometry_.getRelativeEnd() - geometry_.getRelativeStart();
    const float v
        = static_cast<float>(angleAccum_) / static_cast<float>(span) * (fineActive_ ? fineFactor_ : 1.0f)
        + startValue_;
    return oClampNormalized(v);
}

float ODial::linearDragValue(OEvent&, const OPoint& point, OMouseButtons, OModifierKeys, uint32_t)
{
    if (point == lastPoint_)
        return getValue();
    // Right and up both raise the value: 3 pixels right and 2 up add 5.
    pixelAccum_ += (point.x - lastPoint_.x) + (lastPoint_.y - point.y);
    return rebasingOffsetValue(startValue_, pixelAccum_, sensitivity_ * (fineActive_ ? fineFactor_ : 1.0f));
}

ORotarySwitch::ORotarySwitch(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : ODial(editor, rect, tag)
{
    setSensitivity(0.05f);
}

// Index of the last position, 0 when there are none or one. This keeps the divisor in
// setupGeometry, lastPosition() + 1, at 1 or more.
int32_t ORotarySwitch::lastPosition() const
{
    const int32_t n = positionCount();
    return n <= 1 ? 0 : n - 1;
}

int32_t ORotarySwitch::positionAt(OEvent&, const OPoint& point, OMouseButtons, OModifierKeys, uint32_t)
{
    ORect r;
    getRect(r);
    return positions_.at(point, { r.left, r.top });
}

// Widens the arc by half a step at both ends to give the outer positions room. An arc from 45 to
// 315 with 4 positions has a half step of 270 / 8 = 33 and becomes 12 to 348. The limits 1 and 359
// keep both ends off the reference angle, where relative angles wrap.
void ORotarySwitch::setupGeometry(int32_t mode, bool grabbed, OVectorToDegree& g)
{
    ODial::setupGeometry(mode, grabbed, g);
    const int32_t s = g.getRelativeStart();
    const int32_t e = g.getRelativeEnd();
    const int32_t half = (e - s) / (2 * (lastPosition() + 1));
    const int32_t start = s - half > 1 ? s - half : 1;
    const int32_t end = e + half < 359 ? e + half : 359;
    // Both ends are converted before setRange, since toAbsolute depends on the reference angle and
    // that follows from the range.
    const int32_t absStart = g.toAbsolute(start);
    const int32_t absEnd = g.toAbsolute(end);
    g.setRange(absStart, absEnd);
}

int32_t ORotarySwitch::hitPart(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // Labels are tested first because they may lie outside the control's own rectangle.
    if (positionAt(event, point, buttons, modifiers, ticks) != -1)
        return kHitLabel;
    if (!OControl::hitTest(event, point, buttons, modifiers, ticks))
        return kHitNone;
    if (getMode() != kCircularJump)
        return kHitDial;
    const int32_t k = lastPosition();
    // Half the distance between neighboring positions, or the whole span when there is just one
    // position and nothing to divide by.
    auto halfOf = [k](int32_t span) { return k >= 1 ? span / (2 * k) : span; };
    if (isGrabMode()) {
        OVectorToDegree g;
        setupGeometry(getMode(), true, g);
        const int32_t c = g.relativeAngleOf(point);
        const int32_t s = g.getRelativeStart();
        const int32_t e = g.getRelativeEnd();
        const int32_t span = e - s;
        const int32_t half = halfOf(span);
        // The indicator is hit when the point falls on the position now selected; unlike in ODial,
        // the grab tolerance plays no part.
        if (s - half <= c && c <= e + half
            && getStepIndex() == positionOf(static_cast<float>(c - s) / static_cast<float>(span)))
            return kHitIndicator;
    }
    OVectorToDegree g;
    setupGeometry(getMode(), false, g);
    const int32_t c = g.relativeAngleOf(point);
    const int32_t s = g.getRelativeStart();
    const int32_t e = g.getRelativeEnd();
    const int32_t half = halfOf(e - s);
    // A refused point still passes hitTest, which only rules out kHitNone, but ODial::onMouseDown
    // turns the press down.
    return s - half <= c && c <= e + half ? kHitDial : kHitRefused;
}

bool ORotarySwitch::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    const int32_t i = positionAt(event, point, buttons, modifiers, ticks);
    // Sent before the base handler runs, because that one reads the current value as the start of
    // the drag.
    if (i != -1)
        broadcastValue(getTag(), valueOfPosition(i));
    return ODial::onMouseDown(event, point, buttons, modifiers, ticks);
}

float ORotarySwitch::computeDragValue(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // Only the result is snapped. The accumulated angle stays as it is, so slow turning adds up
    // until the next position is reached.
    return snappedValue(ODial::computeDragValue(event, point, buttons, modifiers, ticks));
}

float ORotarySwitch::valueAtPoint(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    return valueOfPosition(positionOf(ODial::valueAtPoint(event, point, buttons, modifiers, ticks)));
}

OAnimDial::OAnimDial(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : ODial(editor, rect, tag)
{
}

namespace {

// Rounds to the nearest frame: value 0.5 with 64 frames gives 31.5 + 0.5 = 32. With no frames, a
// value from 0 to 1 still gives 0.
int32_t dialFrame(float value, int32_t count)
{
    return oSaturatingTrunc(static_cast<double>(value * static_cast<float>(count - 1) + 0.5f));
}

} // namespace

void OAnimDial::onDraw(OCanvas& canvas, uint32_t ticks)
{
    // The frame count is that of the strip being drawn, so the active and inactive strips may
    // differ in length.
    oDrawAnimLook(*this, *this, *this, canvas, ticks, dialFrame(getValue(), frameCount()), true);
}

void OAnimDial::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    oDrawAnimLook(*this, *this, *this, canvas, ticks, dialFrame(getValue(), inactiveFrameCount()), false);
}

OAnimRotarySwitch::OAnimRotarySwitch(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : ORotarySwitch(editor, rect, tag)
{
}

void OAnimRotarySwitch::onDraw(OCanvas& canvas, uint32_t ticks)
{
    // The step index is used as the frame number directly, so frame i of the strip has to show
    // position i.
    oDrawAnimLook(*this, *this, *this, canvas, ticks, getStepIndex(), true);
}

void OAnimRotarySwitch::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    oDrawAnimLook(*this, *this, *this, canvas, ticks, getStepIndex(), false);
}
