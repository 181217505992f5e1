/*
 * Turns a press or a wheel step inside the click area into a broadcast value of 0 or 1. The press
 * sends the opposite of isOn(), while the wheel sends on for a positive distance and off for a
 * negative one. Moves and releases are reported as unhandled.
 */
#include "chstrip/editor/OHXAQ_AnimOnOffButton.h"

namespace qb::chstrip {

OHXAQ_AnimOnOffButton::OHXAQ_AnimOnOffButton(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OAnimOnOffButton(editor, rect, tag)
    , clickRect_(rect)
{
}

bool OHXAQ_AnimOnOffButton::onMouseDown(
    OEvent&, const OPoint& point, OMouseButtons buttons, OModifierKeys, uint32_t)
{
    if ((buttons & kOMousePrimary) == 0 || !clickRect_.contains(point))
        return false;
    broadcastValue(getTag(), isOn() ? 0.0f : 1.0f);
    setDirty(true);
    return true;
}

bool OHXAQ_AnimOnOffButton::onMouseMoved(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t)
{
    return false;
}

bool OHXAQ_AnimOnOffButton::onMouseUp(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t)
{
    return false;
}

bool OHXAQ_AnimOnOffButton::onWheel(OEvent&, const OPoint& point, int32_t distance, uint32_t)
{
    if (distance == 0 || !clickRect_.contains(point))
        return false;
    const bool wanted = distance > 0;
    // A step towards the state already set sends nothing, yet still counts as handled.
    if (wanted != isOn()) {
        broadcastValue(getTag(), wanted ? 1.0f : 0.0f);
        setDirty(true);
    }
    return true;
}

} // namespace qb::chstrip
