/*
 * Turns mouse presses on buttons into broadcast values: click buttons send 1 and 0 as their mode
 * bits ask, on/off buttons send the state to change to. onMouseDown prepares the press and goes on
 * to onMouseMoved, which hands over to onMouseUp when the primary button is not held; true means
 * the press goes on, false that it is over. The animated classes override these steps, choose a
 * look state first and then let the base class handle the press. Drawing turns that state into a
 * frame number.
 */
#include "gui/widgets/OButton.h"

#include "gui/widgets/OAnimLook.h"

OButton::OButton(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OControl(editor, rect, tag)
{
}

OClickButton::OClickButton(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OButton(editor, rect, tag)
{
}

bool OClickButton::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if ((buttons & kOMousePrimary) != 0 && (mode_ & kSendAtPress) != 0
        && hitTest(event, point, buttons, modifiers, ticks))
        broadcastValue(getTag(), 1.0f);
    // The repeat clock starts at 0, so a repeating button fires again at once.
    lastRepeat_ = 0;
    return onMouseMoved(event, point, buttons, modifiers, ticks);
}

bool OClickButton::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if ((buttons & kOMousePrimary) == 0)
        return onMouseUp(event, point, buttons, modifiers, ticks);
    const bool inside = hitTest(event, point, buttons, modifiers, ticks);
    if ((mode_ & kRepeat) != 0) {
        if (!inside) {
            // Forgets the last send, so a pointer that comes back inside does not wait out the
            // rest of the interval.
            lastRepeat_ = 0;
        } else if (ticks > lastRepeat_ + static_cast<uint32_t>(repeatInterval_)) {
            // The comparison is strict: with an interval of 100 and a last send at 5000, a call at
            // 5100 sends nothing and one at 5101 sends 1 again.
            broadcastValue(getTag(), 1.0f);
            lastRepeat_ = ticks;
        }
        return true;
    }
    // Zero-at-release keeps the press alive even with the pointer outside, since it may come back
    // before the release.
    if (((mode_ & kSendAtPress) != 0 && inside) || (mode_ & kZeroAtRelease) != 0)
        return true;
    // kZeroAtRelease is clear at this point, so onMouseUp sends no value and just ends the press.
    return onMouseUp(event, point, buttons, modifiers, ticks);
}

bool OClickButton::onMouseUp(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if ((mode_ & kZeroAtRelease) != 0 && hitTest(event, point, buttons, modifiers, ticks))
        broadcastValue(getTag(), 0.0f);
    lastRepeat_ = 0;
    return false;
}

OOnOffButton::OOnOffButton(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OButton(editor, rect, tag)
{
}

// Inside gives the opposite of the state at the press and outside gives that state back, so
// dragging out cancels the change.
bool OOnOffButton::stateUnderPointer(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    return hitTest(event, point, buttons, modifiers, ticks) ? targetState_ : onAtPress_;
}

// Broadcasts the state but does not store it. Comparing with isOn() keeps further moves from
// sending the same value again once isOn() shows it.
void OOnOffButton::follow(bool state)
{
    if (state != isOn())
        broadcastValue(getTag(), state ? 1.0f : 0.0f);
}

bool OOnOffButton::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // Both states are fixed for the whole press, as isOn() may change while the button is held.
    onAtPress_ = isOn();
    targetState_ = !onAtPress_;
    return onMouseMoved(event, point, buttons, modifiers, ticks);
}

bool OOnOffButton::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if ((buttons & kOMousePrimary) == 0)
        return onMouseUp(event, point, buttons, modifiers, ticks);
    // The mode bit is chosen by the state at the press. A button that was off, with kOnAtPress
    // set, sends 1 on a press inside, 0 when the pointer is dragged out and 1 when it returns,
    // provided isOn() follows.
    if ((mode_ & (onAtPress_ ? kOffAtPress : kOnAtPress)) == 0)
        return true;
    follow(stateUnderPointer(event, point, buttons, modifiers, ticks));
    return true;
}

bool OOnOffButton::onMouseUp(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // With only the at-press bit set for this direction, the state has already followed the
    // pointer and the release changes nothing.
    if ((mode_ & (onAtPress_ ? kOffAtRelease : kOnAtRelease)) == 0)
        return false;
    follow(stateUnderPointer(event, point, buttons, modifiers, ticks));
    return false;
}

OBitmapClickButton::OBitmapClickButton(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OClickButton(editor, rect, tag)
{
}

void OBitmapClickButton::onDraw(OCanvas& canvas, uint32_t ticks)
{
    ORect r;
    getDrawRect(r);
    drawBack(canvas, ticks, r);
}

void OBitmapClickButton::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    ORect r;
    getDrawRect(r);
    drawInactiveBack(canvas, ticks, r);
}

namespace {

// Frame pairs (released, pressed) by preset row.
bool clickPreset(int32_t row, int32_t& released, int32_t& pressed)
{
    static constexpr int32_t kRows[3][2] = { { 0, 1 }, { 0, 0 }, { 0, 1 } };
    // A row out of range leaves the button's current frames as they are.
    if (row < 0 || row > 2)
        return false;
    released = kRows[row][0];
    pressed = kRows[row][1];
    return true;
}

// Frames (off, pressed to on, on, pressed to off) by preset row.
const int32_t* onOffPreset(int32_t row)
{
    static constexpr int32_t kRows[5][4]
        = { { 0, 1, 2, 3 }, { 0, 0, 0, 0 }, { 0, 1, 1, 0 }, { 0, 1, 2, 1 }, { 0, 1, 2, 3 } };
    return row >= 0 && row <= 4 ? kRows[row] : nullptr;
}

} // namespace

OAnimClickButton::OAnimClickButton(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OClickButton(editor, rect, tag)
{
}

void OAnimClickButton::track(bool inside)
{
    const int32_t p = inside ? 1 : 0;
    if (p != pressed_) {
        pressed_ = p;
        setDirty(true);
    }
}

bool OAnimClickButton::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // Has to come before the base call, which may end the press at once through onMouseUp;
    // tracking afterwards would leave the button drawn as pressed.
    track(hitTest(event, point, buttons, modifiers, ticks));
    return OClickButton::onMouseDown(event, point, buttons, modifiers, ticks);
}

bool OAnimClickButton::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    track(hitTest(event, point, buttons, modifiers, ticks));
    return OClickButton::onMouseMoved(event, point, buttons, modifiers, ticks);
}

bool OAnimClickButton::onMouseUp(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    track(false);
    return OClickButton::onMouseUp(event, point, buttons, modifiers, ticks);
}

void OAnimClickButton::onDraw(OCanvas& canvas, uint32_t ticks)
{
    oDrawAnimLook(*this, *this, *this, canvas, ticks, frames_[pressed_ == 1 ? 1 : 0], true);
}

void OAnimClickButton::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    oDrawAnimLook(*this, *this, *this, canvas, ticks, inactiveFrames_[pressed_ == 1 ? 1 : 0], false);
}

void OAnimClickButton::useFramePreset(int32_t row)
{
    int32_t released = 0;
    int32_t pressed = 0;
    if (clickPreset(row, released, pressed))
        setFrames(released, pressed);
}

void OAnimClickButton::setFrames(int32_t released, int32_t pressed)
{
    frames_ = { released, pressed };
}

void OAnimClickButton::useInactiveFramePreset(int32_t row)
{
    int32_t released = 0;
    int32_t pressed = 0;
    if (clickPreset(row, released, pressed))
        setInactiveFrames(released, pressed);
}

void OAnimClickButton::setInactiveFrames(int32_t released, int32_t pressed)
{
    inactiveFrames_ = { released, pressed };
}

OAnimOnOffButton::OAnimOnOffButton(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OOnOffButton(editor, rect, tag)
{
}

bool OAnimOnOffButton::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    const bool on = isOn();
    const int32_t changing = on ? (kOffAtPress | kOffAtRelease) : (kOnAtPress | kOnAtRelease);
    // The states index the frames in the order off, pressed to on, on, pressed to off. If the mode
    // lets this press change the value, a button that is off shows 1 inside and one that is on
    // shows 3; if not, the two are swapped.
    if ((getMode() & changing) != 0)
        insideState_ = on ? 3 : 1;
    else
        insideState_ = on ? 1 : 3;
    outsideState_ = on ? 2 : 0;
    // The states must be set by now, because the base call runs onMouseMoved, which picks one of
    // them to show.
    return OOnOffButton::onMouseDown(event, point, buttons, modifiers, ticks);
}

bool OAnimOnOffButton::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    const int32_t s = hitTest(event, point, buttons, modifiers, ticks) ? insideState_ : outsideState_;
    if (s != shownState_) {
        shownState_ = s;
        setDirty(true);
    }
    return OOnOffButton::onMouseMoved(event, point, buttons, modifiers, ticks);
}

bool OAnimOnOffButton::onMouseUp(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // With -1 no press is in progress, and drawnState goes by isOn() again.
    insideState_ = -1;
    outsideState_ = -1;
    if (shownState_ != -1) {
        shownState_ = -1;
        setDirty(true);
    }
    return OOnOffButton::onMouseUp(event, point, buttons, modifiers, ticks);
}

// Keeps the frame index within the four entries: a shown state outside 0 to 3 falls back to 2 for
// on or 0 for off.
int32_t OAnimOnOffButton::drawnState() const
{
    if (shownState_ >= 0 && shownState_ <= 3)
        return shownState_;
    return isOn() ? 2 : 0;
}

void OAnimOnOffButton::onDraw(OCanvas& canvas, uint32_t ticks)
{
    oDrawAnimLook(*this, *this, *this, canvas, ticks, frames_[static_cast<size_t>(drawnState())], true);
}

void OAnimOnOffButton::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    oDrawAnimLook(
        *this, *this, *this, canvas, ticks, inactiveFrames_[static_cast<size_t>(drawnState())], false);
}

void OAnimOnOffButton::useFramePreset(int32_t row)
{
    if (const int32_t* f = onOffPreset(row))
        setFrames(f[0], f[1], f[2], f[3]);
}

void OAnimOnOffButton::setFrames(int32_t off, int32_t pressedToOn, int32_t on, int32_t pressedToOff)
{
    frames_ = { off, pressedToOn, on, pressedToOff };
}

void OAnimOnOffButton::useInactiveFramePreset(int32_t row)
{
    if (const int32_t* f = onOffPreset(row))
        setInactiveFrames(f[0], f[1], f[2], f[3]);
}

void OAnimOnOffButton::setInactiveFrames(int32_t off, int32_t pressedToOn, int32_t on, int32_t pressedToOff)
{
    inactiveFrames_ = { off, pressedToOn, on, pressedToOff };
}

void OAnimOnOffButton::setShownState(int32_t state)
{
    // A state set from outside is ignored during a press, since the press then decides the look.
    if (insideState_ == -1 && outsideState_ == -1)
        shownState_ = state;
}
