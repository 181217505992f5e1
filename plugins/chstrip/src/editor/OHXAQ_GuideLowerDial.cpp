/*
 * Draws a knob and, once a guide dial is attached, forwards mouse, wheel and key events to it
 * unchanged. While that guide is not closed, this knob shows frame 0 instead of the frame of its
 * own value. With no guide it works as a plain OAnimDial that also broadcasts edit messages. The
 * highlight moves the source of the active strip to another column.
 */
#include "chstrip/editor/OHXAQ_GuideLowerDial.h"

#include "chstrip/editor/EditMessages.h"
#include "chstrip/editor/OHXAQ_GuideUpperDial.h"
#include "editor/StripColumns.h"
#include "gui/widgets/OAnimLook.h"

namespace qb::chstrip {

OHXAQ_GuideLowerDial::OHXAQ_GuideLowerDial(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OAnimDial(editor, rect, tag)
{
}

int32_t OHXAQ_GuideLowerDial::shownFrame(int32_t frames) const
{
    // The guide's state is read at draw time, so the guide marks this knob dirty when it opens and
    // again once it has closed.
    if (guide_ != nullptr && !guide_->isClosed())
        return 0;
    // Rounds to the nearest frame: with 101 frames a value of 0.25 gives 25.5, cut to 25.
    return int32_t(getValue() * float(frames - 1) + 0.5f);
}

void OHXAQ_GuideLowerDial::onDraw(OCanvas& canvas, uint32_t ticks)
{
    oDrawAnimLook(*this, *this, *this, canvas, ticks, shownFrame(frameCount()), true);
}

void OHXAQ_GuideLowerDial::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    oDrawAnimLook(*this, *this, *this, canvas, ticks, shownFrame(inactiveFrameCount()), false);
}

bool OHXAQ_GuideLowerDial::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // The guide broadcasts its own edit messages when it opens and closes, so sending one here as
    // well would announce the same gesture twice.
    if (guide_ != nullptr)
        return guide_->onMouseDown(event, point, buttons, modifiers, ticks);
    // Goes out before the base handles the press, so a value change made there follows it.
    broadcastMessage(kMessageEditBegins, messageSender(this));
    return OAnimDial::onMouseDown(event, point, buttons, modifiers, ticks);
}

bool OHXAQ_GuideLowerDial::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (guide_ != nullptr)
        return guide_->onMouseMoved(event, point, buttons, modifiers, ticks);
    return OAnimDial::onMouseMoved(event, point, buttons, modifiers, ticks);
}

bool OHXAQ_GuideLowerDial::onMouseUp(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (guide_ != nullptr)
        return guide_->onMouseUp(event, point, buttons, modifiers, ticks);
    broadcastMessage(kMessageEditEnds, messageSender(this));
    return OAnimDial::onMouseUp(event, point, buttons, modifiers, ticks);
}

bool OHXAQ_GuideLowerDial::onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks)
{
    if (guide_ != nullptr)
        return guide_->onWheel(event, point, distance, ticks);
    broadcastMessage(kMessageEditBegins, messageSender(this));
    return OAnimDial::onWheel(event, point, distance, ticks);
}

bool OHXAQ_GuideLowerDial::onKeyDown(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    if (guide_ != nullptr)
        return guide_->onKeyDown(event, character, modifiers, keyCode, ticks);
    // Other keys still reach the base, but do not announce an edit.
    if (isStepKey(keyCode))
        broadcastMessage(kMessageEditBegins, messageSender(this));
    return OAnimDial::onKeyDown(event, character, modifiers, keyCode, ticks);
}

bool OHXAQ_GuideLowerDial::onKeyUp(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    if (guide_ != nullptr)
        return guide_->onKeyUp(event, character, modifiers, keyCode, ticks);
    return OAnimDial::onKeyUp(event, character, modifiers, keyCode, ticks);
}

void OHXAQ_GuideLowerDial::setHighlightColumns(int32_t normal, int32_t highlight)
{
    // Takes effect at the next setHighlight; the column on show stays until then.
    normalColumn_ = normal;
    highlightColumn_ = highlight;
}

void OHXAQ_GuideLowerDial::setHighlight(bool on, bool redraw)
{
    ORect r;
    getRect(r);
    // Columns lie one control width apart: width 40 and column 2 give a source x of 80.
    detail::selectStripColumn(*this, on ? highlightColumn_ : normalColumn_, r.width());
    if (redraw)
        setDirty(true);
}

} // namespace qb::chstrip
