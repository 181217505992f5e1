/*
 * Works as a zoom button that reports on press and repeats while it is held. Repeats come from
 * onMouseMoved(), which compares the tick count with lastReport_ and interval_, so they depend on
 * that call arriving while the button is down. The wheel and the keys broadcast the zoom in or
 * zoom out tag directly, whichever tag this button has.
 */
#include "reverb/editor/OSReverbZoomButton.h"

namespace qb::reverb {
namespace {

constexpr int32_t kFrames = 2;

} // namespace

OSReverbZoomButton::OSReverbZoomButton(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OControl(editor, rect, tag)
{
}

void OSReverbZoomButton::setButtonStrip(OBitmap* bitmap, int32_t frameHeight)
{
    strip_ = { bitmap, kFrames, frameHeight };
    setType(0);
}

void OSReverbZoomButton::setType(int32_t type)
{
    strip_.show(*this, type);
    setDirty(true);
}

void OSReverbZoomButton::setPressed(bool pressed)
{
    // Held-down calls arrive repeatedly, so only a real change asks for a redraw.
    if (pressed == pressed_)
        return;
    pressed_ = pressed;
    setDirty(true);
}

void OSReverbZoomButton::onDraw(OCanvas& canvas, uint32_t ticks)
{
    ORect r;
    getRect(r);
    drawFrame(canvas, ticks, r, pressed_ ? 1 : 0);
}

bool OSReverbZoomButton::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if ((buttons & kOMousePrimary) == 0 || !hitTest(event, point, buttons, modifiers, ticks))
        return false;
    lastReport_ = ticks;
    // The first repeat waits for this longer or shorter start interval; after it onMouseMoved()
    // switches to kRepeatMs.
    interval_ = kFirstRepeatMs;
    setPressed(true);
    broadcastValue(getTag(), 1.0f);
    setDirty(true);
    return true;
}

bool OSReverbZoomButton::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if ((buttons & kOMousePrimary) == 0)
        return OControl::onMouseMoved(event, point, buttons, modifiers, ticks);
    if (hitTest(event, point, buttons, modifiers, ticks)) {
        setPressed(true);
        // Tick counts wrap; the difference does not.
        if (ticks - lastReport_ >= interval_) {
            lastReport_ = ticks;
            interval_ = kRepeatMs;
            broadcastValue(getTag(), 1.0f);
        }
    } else {
        // Zeroing both makes the time test pass at once when the pointer comes back with the
        // button still held, so the zoom resumes without a new wait.
        lastReport_ = 0;
        interval_ = 0;
        setPressed(false);
    }
    return true;
}

bool OSReverbZoomButton::onMouseUp(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t)
{
    lastReport_ = 0;
    interval_ = 0;
    setPressed(false);
    return false;
}

bool OSReverbZoomButton::onWheel(OEvent&, const OPoint&, int32_t distance, uint32_t)
{
    // The distance only gives the direction: one call is one zoom step, however large it is.
    broadcastValue(distance > 0 ? kTagZoomIn : kTagZoomOut, 1.0f);
    return true;
}

bool OSReverbZoomButton::onKeyDown(OEvent&, char, OModifierKeys, int32_t keyCode, uint32_t)
{
    switch (keyCode) {
    // Down and Page Down zoom out, Up and Page Up zoom in.
    case kOKeyPageDown:
    case kOKeyDown:
        broadcastValue(kTagZoomOut, 1.0f);
        return true;
    case kOKeyPageUp:
    case kOKeyUp:
        broadcastValue(kTagZoomIn, 1.0f);
        return true;
    default:
        return false;
    }
}

bool OSReverbZoomButton::onKeyRepeat(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    return onKeyDown(event, character, modifiers, keyCode, ticks);
}

} // namespace qb::reverb
