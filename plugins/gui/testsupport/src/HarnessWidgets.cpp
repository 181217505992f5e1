/*
 * Three small controls, two of which log the input they receive so that a test can read it back.
 * The knob turns a vertical drag into a broadcast value and picks its strip frame from that value.
 * The text pane paints its tag and value text over a flat box. The edit field has an editing mode,
 * entered by a double click and left when tracking ends, and its wheel, key and drawing code all
 * branch on it.
 */
#include "gui/testsupport/HarnessWidgets.h"

#include <cstdio>

#include "gui/platform/OCanvas.h"
#include "gui/platform/OSaturate.h"
#include "gui/testsupport/RecordingCanvasImp.h"

namespace qb::test {

HarnessKnob::HarnessKnob(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OControl(editor, rect, tag)
{
}

bool HarnessKnob::onMouseDown(OEvent&, const OPoint& point, OMouseButtons buttons, OModifierKeys, uint32_t)
{
    calls.push_back("down " + str(point) + " b" + std::to_string(buttons));
    // Point and value are kept from the press, and each move is measured from them, so small moves
    // add up no rounding error.
    pressPoint_ = point;
    pressValue_ = getValue();
    return true;
}

bool HarnessKnob::onMouseMoved(OEvent&, const OPoint& point, OMouseButtons, OModifierKeys modifiers, uint32_t)
{
    calls.push_back("moved " + str(point));
    // Up raises the value because y grows downwards: 20 pixels up add 0.2, or 0.05 in fine mode. A
    // change of mode in mid-drag rescales the whole distance since the press.
    const float scale = isFineMode(modifiers) ? 0.25f : 1.0f;
    const float v
        = oClampNormalized(pressValue_ + static_cast<float>(pressPoint_.y - point.y) * 0.01f * scale);
    // When the clamped result equals the current value, as when dragging on past an end, nothing
    // is broadcast.
    if (v != getValue())
        broadcastValue(getTag(), v);
    return true;
}

bool HarnessKnob::onMouseUp(OEvent&, const OPoint& point, OMouseButtons, OModifierKeys, uint32_t)
{
    calls.push_back("up " + str(point));
    return true;
}

int32_t HarnessKnob::shownFrame() const
{
    // Adding 0.5 before truncation rounds to the nearest frame: with 5 frames, 0.5 gives 2.5 and
    // so frame 2, and 1.0 gives 4.5 and so frame 4, the last.
    return oSaturatingTrunc(getValue() * static_cast<double>(frameCount() - 1) + 0.5);
}

void HarnessKnob::onDraw(OCanvas& canvas, uint32_t ticks)
{
    ORect r;
    getDrawRect(r);
    drawBack(canvas, ticks, r);
    drawFrame(canvas, ticks, r, shownFrame());
}

void HarnessKnob::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    ORect r;
    getDrawRect(r);
    drawInactiveBack(canvas, ticks, r);
    drawInactiveFrame(canvas, ticks, r, shownFrame());
}

HarnessTextPane::HarnessTextPane(OGuiEditor* editor, const ORect& rect, int32_t tag, const OColor& box)
    : OControl(editor, rect, tag)
    , box_(box)
{
}

void HarnessTextPane::onDraw(OCanvas& canvas, uint32_t)
{
    ORect r;
    getDrawRect(r);
    canvas.setColor(box_, 255);
    canvas.fillRect(r);
    char text[256] = {};
    normalizedToText(getValue(), text);
    // Large enough for the worst case: "P", 11 characters of tag, two spaces and 255 of text, plus
    // the terminator, make 270.
    char line[300];
    std::snprintf(line, sizeof line, "P%d  %s", getTag(), text);
    canvas.setColor(kOWhite, 255);
    canvas.setStockFont(kOStockFontSmall, kOFontBold);
    canvas.drawText(line, { r.left + 4, r.top, r.right - 4, r.bottom }, kOAlignLeft | kOAlignMiddle);
}

HarnessEditField::HarnessEditField(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OControl(editor, rect, tag)
{
}

bool HarnessEditField::onBeginTracking(OEvent&, const OPoint&, OMouseButtons buttons, OModifierKeys, uint32_t)
{
    if ((buttons & kOMouseDoubleClick) == 0)
        return false;
    editing_ = true;
    setDirty(true);
    return true;
}

bool HarnessEditField::onEndTracking(bool accept)
{
    ends.push_back(accept);
    editing_ = false;
    setDirty(true);
    return accept;
}

bool HarnessEditField::onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks)
{
    if (!editing_)
        return OControl::onWheel(event, point, distance, ticks);
    // A refused wheel step is not logged, so wheels holds just the accepted ones.
    if (refuseWheel)
        return false;
    wheels.push_back(distance);
    return true;
}

bool HarnessEditField::onKeyDown(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    if (!editing_)
        return OControl::onKeyDown(event, character, modifiers, keyCode, ticks);
    keys.push_back(keyCode);
    return true;
}

void HarnessEditField::onDraw(OCanvas& canvas, uint32_t ticks)
{
    ORect r;
    getDrawRect(r);
    // While editing, frame 1 is drawn without the value text.
    if (editing_) {
        drawFrame(canvas, ticks, r, 1);
        return;
    }
    drawFrame(canvas, ticks, r, 0);
    char text[256] = {};
    normalizedToText(getValue(), text);
    canvas.setColor({ 225, 240, 245 }, 255);
    canvas.setStockFont(kOStockFontSmall, kOFontPlain);
    canvas.drawText(text, r, kOAlignCentre | kOAlignMiddle);
}

} // namespace qb::test
