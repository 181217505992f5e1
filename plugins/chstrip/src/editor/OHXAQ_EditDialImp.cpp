/*
 * Wraps a dial's edits in a begin and an end message. The first press, wheel turn or step key
 * broadcasts kMessageEditBegins, later input only renews the time stamp, and the idle call
 * broadcasts kMessageEditEnds once the hold time has passed without input. The owner can also
 * start or end this period itself. The highlight is separate: it picks another column of the
 * dial's strip.
 */
#include "chstrip/editor/OHXAQ_EditDialImp.h"

#include "chstrip/editor/EditMessages.h"
#include "editor/StripColumns.h"

namespace qb::chstrip {

OHXAQ_EditDialImp::OHXAQ_EditDialImp(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OAnimDial(editor, rect, tag)
{
}

void OHXAQ_EditDialImp::input(uint32_t ticks)
{
    lastInput_ = ticks;
    if (!guide_) {
        guide_ = true;
        broadcastMessage(kMessageEditBegins, messageSender(this));
    }
}

bool OHXAQ_EditDialImp::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // Runs before the base class, so the begin message precedes whatever the base sends for this
    // press.
    if ((buttons & kOMousePrimary) != 0)
        input(ticks);
    return OAnimDial::onMouseDown(event, point, buttons, modifiers, ticks);
}

bool OHXAQ_EditDialImp::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // A drag only prolongs a running guide; it never starts one.
    if ((buttons & kOMousePrimary) != 0 && guide_)
        lastInput_ = ticks;
    return OAnimDial::onMouseMoved(event, point, buttons, modifiers, ticks);
}

bool OHXAQ_EditDialImp::onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks)
{
    input(ticks);
    return OAnimDial::onWheel(event, point, distance, ticks);
}

bool OHXAQ_EditDialImp::onKeyDown(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    if (isStepKey(keyCode))
        input(ticks);
    return OAnimDial::onKeyDown(event, character, modifiers, keyCode, ticks);
}

void OHXAQ_EditDialImp::onIdle(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    OAnimDial::onIdle(event, point, buttons, modifiers, ticks);
    // Unsigned difference: a clock that wrapped still measures the real interval.
    if (guide_ && (!isActive() || ticks - lastInput_ >= uint32_t(holdTime_)))
        endGuide(true);
}

void OHXAQ_EditDialImp::setHighlightColumns(int32_t normal, int32_t highlight)
{
    normalColumn_ = normal;
    highlightColumn_ = highlight;
}

void OHXAQ_EditDialImp::beginGuide(uint32_t time)
{
    // Unlike input(), this sends the begin message even if the guide is already running.
    guide_ = true;
    broadcastMessage(kMessageEditBegins, messageSender(this));
    lastInput_ = time;
}

void OHXAQ_EditDialImp::selectColumn(int32_t column)
{
    ORect r;
    getRect(r);
    detail::selectStripColumn(*this, column, r.width());
}

void OHXAQ_EditDialImp::setHighlight(bool on, bool redraw)
{
    selectColumn(on ? highlightColumn_ : normalColumn_);
    if (redraw)
        setDirty(true);
}

void OHXAQ_EditDialImp::endGuideIfShowing(bool broadcast)
{
    if (guide_)
        endGuide(broadcast);
}

void OHXAQ_EditDialImp::endGuide(bool broadcast)
{
    guide_ = false;
    lastInput_ = 0;
    if (broadcast)
        broadcastMessage(kMessageEditEnds, messageSender(this));
}

} // namespace qb::chstrip
