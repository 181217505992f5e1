/*
 * Shows one of a few positions as a row of a bitmap and lets clicks, wheel and keys change it. The
 * position is worked out from the control's value whenever it is needed, not stored. All input
 * ends in moveTo, which broadcasts and redraws only on a real change.
 */
#include "chstrip/editor/OHXAQ_KneeSwitch.h"

#include <algorithm>
#include <cmath>

#include "gui/platform/OCanvas.h"

namespace qb::chstrip {

OHXAQ_KneeSwitch::OHXAQ_KneeSwitch(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OControl(editor, rect, tag)
{
}

void OHXAQ_KneeSwitch::setBitmaps(OBitmap* bitmap, OBitmap* inactive, int32_t positions, int32_t frameHeight)
{
    bitmap_ = bitmap;
    inactiveBitmap_ = inactive;
    positions_ = positions;
    frameHeight_ = frameHeight;
}

void OHXAQ_KneeSwitch::setRegions(const ORect* regions, int32_t count)
{
    regions_.clear();
    // The rects are copied, so the caller's array may go away; null or a count of zero leaves no
    // regions, and a click then changes nothing.
    if (regions != nullptr && count > 0)
        regions_.assign(regions, regions + count);
}

int32_t OHXAQ_KneeSwitch::position() const
{
    // The plain value is the position: the parameter's step size (a half of its range) would
    // name only two positions of three.
    const float plain = const_cast<OHXAQ_KneeSwitch*>(this)->toPlain(getValue());
    const int32_t last = std::max(0, positions_ - 1);
    // With three positions, 1.4 gives 1, while 2.7 rounds to 3 and is held at 2. The lower limit
    // on last keeps the clamp range valid when no positions are set.
    return std::clamp(int32_t(std::lround(plain)), 0, last);
}

int32_t OHXAQ_KneeSwitch::regionAt(const OPoint& point) const
{
    // A region's index is its position; where regions overlap, the first one wins.
    for (size_t i = 0; i < regions_.size(); ++i) {
        if (regions_[i].contains(point))
            return int32_t(i);
    }
    // A miss answers with the current position, which moveTo ignores.
    return position();
}

void OHXAQ_KneeSwitch::setHighlight(bool on, bool redraw)
{
    highlight_ = on;
    if (redraw)
        setDirty(true);
}

void OHXAQ_KneeSwitch::drawRow(OCanvas& canvas, OBitmap* bitmap, int32_t row)
{
    if (bitmap == nullptr)
        return;
    ORect r;
    getRect(r);
    canvas.drawBitmap(bitmap, r, { 0, row * frameHeight_ });
}

void OHXAQ_KneeSwitch::onDraw(OCanvas& canvas, uint32_t)
{
    // Rows come in blocks of positions_: with three, position 1 is row 1 normally, row 4
    // highlighted and row 7 inactive.
    drawRow(canvas, bitmap_, position() + (highlight_ ? positions_ : 0));
}

void OHXAQ_KneeSwitch::onDrawInactive(OCanvas& canvas, uint32_t)
{
    drawRow(canvas, inactiveBitmap_, position() + 2 * positions_);
}

bool OHXAQ_KneeSwitch::moveTo(int32_t j)
{
    if (j == position())
        return false;
    broadcastValue(getTag(), oClampNormalized(toNormalized(float(j))));
    setDirty(true);
    return true;
}

bool OHXAQ_KneeSwitch::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    pressed_ = false;
    return onMouseMoved(event, point, buttons, modifiers, ticks);
}

bool OHXAQ_KneeSwitch::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if ((buttons & kOMousePrimary) == 0)
        return onMouseUp(event, point, buttons, modifiers, ticks);
    // One change per press: dragging on into another region does nothing until the button has been
    // released.
    if (pressed_)
        return true;
    pressed_ = true;
    moveTo(regionAt(point));
    return true;
}

bool OHXAQ_KneeSwitch::onMouseUp(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t)
{
    pressed_ = false;
    return false;
}

bool OHXAQ_KneeSwitch::onWheel(OEvent&, const OPoint&, int32_t distance, uint32_t)
{
    const int32_t lo = int32_t(getPlainMinimum()), hi = int32_t(getPlainMaximum());
    moveTo(std::clamp(position() + distance, lo, hi));
    return true;
}

bool OHXAQ_KneeSwitch::onKeyDown(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    int32_t steps = 0;
    switch (keyCode) {
    case kOKeyPageDown:
        // Ten steps overshoot a short range on purpose of the clamp below: from 1 in a range of 0
        // to 2 they end at 0 or 2.
        steps = -10;
        break;
    case kOKeyPageUp:
        steps = 10;
        break;
    case kOKeyUp:
        steps = 1;
        break;
    case kOKeyDown:
        steps = -1;
        break;
    default:
        return OControl::onKeyDown(event, character, modifiers, keyCode, ticks);
    }
    const int32_t lo = int32_t(getPlainMinimum()), hi = int32_t(getPlainMaximum());
    moveTo(std::clamp(position() + steps, lo, hi));
    return true;
}

} // namespace qb::chstrip
