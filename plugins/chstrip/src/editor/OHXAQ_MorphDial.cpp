/*
 * Draws a knob that glides to its value over several redraws and can carry an edited mark. Each
 * active draw moves shownFrame_ one step, and onIdle asks for further redraws until it equals the
 * frame of the value. The strip column on show follows from the edited mark and the highlight, and
 * setting a different value clears the mark.
 */
#include "chstrip/editor/OHXAQ_MorphDial.h"

#include <cmath>

#include "gui/platform/OCanvas.h"

namespace qb::chstrip {

OHXAQ_MorphDial::OHXAQ_MorphDial(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OHXAQ_EditDialImp(editor, rect, tag)
    , knobRegion_ { 0, 0, rect.width(), rect.height() }
    , stripRegion_ { 0, 0, rect.width(), rect.height() }
{
}

void OHXAQ_MorphDial::setColumns(int32_t normal, int32_t highlight, int32_t edited)
{
    setHighlightColumns(normal, highlight);
    editedColumn_ = edited;
}

void OHXAQ_MorphDial::setKnobRegion(const ORect& rect)
{
    knobRegion_ = rect;
    setMouseRect(rect);
}

int32_t OHXAQ_MorphDial::targetFrame() const
{
    const int32_t frames = frameCount();
    return frames > 0 ? int32_t(getValue() * float(frames - 1) + 0.5f) : 0;
}

int32_t OHXAQ_MorphDial::nextFrame() const
{
    const int32_t target = targetFrame();
    // The first draw starts at the value itself, as there is no earlier frame to glide from.
    if (firstDraw_)
        return target;
    // From frame 0 to target 60 the first step lands on 10, or on 20 while dragging.
    const int32_t f = shownFrame_;
    // A sixth of the way per redraw, a third while the knob is turned by hand; at least one
    // frame, so the knob always arrives.
    int32_t next
        = dragging_ ? int32_t((target + 2.0 * f) / 3.0 + 0.5) : int32_t((target + 5.0 * f) / 6.0 + 0.5);
    // Close to the target the average rounds back to f: at 60 with target 62 it gives 60.83, cut
    // to 60, and the knob would stop short.
    if (next == f && f != target)
        next = f + (target > f ? 1 : -1);
    return next;
}

void OHXAQ_MorphDial::drawRegion(
    OCanvas& canvas, uint32_t ticks, const ORect& region, int32_t frame, bool active)
{
    ORect r;
    getRect(r);
    // The whole control is painted for each region; the clip alone limits what appears.
    canvas.setClipRect(region.moved({ r.left, r.top }));
    if (active) {
        drawBack(canvas, ticks, r);
        drawFrame(canvas, ticks, r, frame);
    } else {
        drawInactiveBack(canvas, ticks, r);
        drawInactiveFrame(canvas, ticks, r, frame);
    }
}

void OHXAQ_MorphDial::onDraw(OCanvas& canvas, uint32_t ticks)
{
    // Worked out once, so both regions show the same frame.
    const int32_t next = nextFrame();
    drawRegion(canvas, ticks, knobRegion_, next, true);
    drawRegion(canvas, ticks, stripRegion_, next, true);
    ORect draw;
    getDrawRect(draw);
    // Puts the clip back to the draw rect, since drawRegion leaves its own set.
    canvas.setClipRect(draw);
    shownFrame_ = next;
    firstDraw_ = false;
}

void OHXAQ_MorphDial::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    const int32_t frame = targetFrame();
    drawRegion(canvas, ticks, knobRegion_, frame, false);
    drawRegion(canvas, ticks, stripRegion_, frame, false);
    ORect draw;
    getDrawRect(draw);
    canvas.setClipRect(draw);
    // The inactive look does not glide; storing the frame keeps a later active draw from starting
    // at an outdated one.
    shownFrame_ = frame;
    firstDraw_ = false;
}

bool OHXAQ_MorphDial::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    lastMouse_ = point;
    dragging_ = false;
    return OHXAQ_EditDialImp::onMouseDown(event, point, buttons, modifiers, ticks);
}

bool OHXAQ_MorphDial::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // A press at rest is not yet a drag; the pointer has to move before the faster glide applies.
    if ((buttons & kOMousePrimary) != 0 && point != lastMouse_) {
        dragging_ = true;
        lastMouse_ = point;
    }
    return OHXAQ_EditDialImp::onMouseMoved(event, point, buttons, modifiers, ticks);
}

bool OHXAQ_MorphDial::onMouseUp(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    dragging_ = false;
    return OHXAQ_EditDialImp::onMouseUp(event, point, buttons, modifiers, ticks);
}

void OHXAQ_MorphDial::onIdle(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    OHXAQ_EditDialImp::onIdle(event, point, buttons, modifiers, ticks);
    if (targetFrame() != shownFrame_)
        setDirty(true);
}

void OHXAQ_MorphDial::setValue(float value)
{
    // Compared before the base takes the new value. Setting the same value again keeps the edited
    // mark.
    if (value != getValue())
        clearEdited();
    OHXAQ_EditDialImp::setValue(value);
}

void OHXAQ_MorphDial::showLook(bool highlighted)
{
    // A highlight outranks the edited look, which outranks the normal one.
    selectColumn(
        edited_ && !highlighted ? editedColumn_ : (highlighted ? highlightColumn() : normalColumn()));
    setDirty(true);
}

void OHXAQ_MorphDial::setHighlight(bool on, bool redraw)
{
    highlightRequested_ = on;
    selectColumn(edited_ && !on ? editedColumn_ : (on ? highlightColumn() : normalColumn()));
    if (redraw)
        setDirty(true);
}

void OHXAQ_MorphDial::setEdited(bool edited)
{
    if (edited == edited_)
        return;
    edited_ = edited;
    // The look as without a highlight; the request itself is kept for clearEdited.
    showLook(false);
}

void OHXAQ_MorphDial::clearEdited()
{
    setEdited(false);
    // setEdited has just chosen the look without a highlight, so a highlight still requested is
    // put back here.
    if (highlightRequested_)
        selectColumn(highlightColumn());
    setDirty(true);
}

} // namespace qb::chstrip
