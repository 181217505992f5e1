/*
 * Implements a two-position switch that is moved by dragging to either end or flipped by releasing
 * in the middle. The track has a low, a middle and a high zone: a press or drag in an end zone
 * broadcasts that end's position at once, while the middle acts only on release. Moves compare
 * against lastPoint_, which onMouseDown() must set first. The animated variant adds a pressed look
 * for the middle zone, held in shownState_ apart from the value.
 */
#include "gui/widgets/OToggleSwitch.h"

#include "gui/widgets/OAnimLook.h"

namespace {

int32_t lengthOf(const ORect& r)
{
    return r.width() < r.height() ? r.height() : r.width();
}

} // namespace

OToggleSwitch::OToggleSwitch(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OControl(editor, rect, tag)
    , orientation_(rect.width() < rect.height() ? 10 : 5)
    , lowZone_(lengthOf(rect) / 3)
    , highZone_((lengthOf(rect) / 3) * 2)
{
}

void OToggleSwitch::setZones(int32_t low, int32_t high)
{
    lowZone_ = low;
    highZone_ = high;
}

int32_t OToggleSwitch::start() const
{
    ORect r;
    getRect(r);
    return (orientation_ & kHorizontal) != 0 ? r.left : r.top;
}

bool OToggleSwitch::inMiddleZone(const OPoint& point) const
{
    const int32_t a = along(point);
    const int32_t o = start();
    // Strict on both sides, where stateAtPoint() includes the limits, so no point belongs to two
    // zones: with limits 20 and 40, 20 is low, 21 to 39 are middle and 40 is high.
    return o + lowZone_ < a && a < o + highZone_;
}

int32_t OToggleSwitch::stateAtPoint(OEvent&, const OPoint& point, OMouseButtons, OModifierKeys, uint32_t)
{
    const int32_t a = along(point);
    const int32_t o = start();
    // A pointer that has not moved along the track changes nothing, even inside an end zone.
    if (a == along(lastPoint_))
        return getStepIndex();
    if (a <= o + lowZone_)
        return lowState();
    // There are only positions 0 and 1, so the far end is whatever lowState() is not.
    if (a >= o + highZone_)
        return 1 - lowState();
    return getStepIndex();
}

bool OToggleSwitch::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // From the corner on the side of the current position, so the press itself selects only
    // in an end zone.
    ORect r;
    getRect(r);
    lastPoint_ = getStepIndex() == lowState() ? OPoint { r.left, r.top } : OPoint { r.right, r.bottom };
    return onMouseMoved(event, point, buttons, modifiers, ticks);
}

bool OToggleSwitch::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if ((buttons & kOMousePrimary) == 0)
        return onMouseUp(event, point, buttons, modifiers, ticks);
    const int32_t s = stateAtPoint(event, point, buttons, modifiers, ticks);
    if (s != getStepIndex())
        broadcastValue(getTag(), valueOfPosition(s));
    lastPoint_ = point;
    return true;
}

bool OToggleSwitch::onMouseUp(OEvent&, const OPoint& point, OMouseButtons, OModifierKeys, uint32_t)
{
    // The middle flips the position on release, whether the pointer was pressed there or dragged
    // in. In an end zone the press or drag has already chosen.
    if (inMiddleZone(point))
        broadcastValue(getTag(), valueOfPosition(getStepIndex() == 0 ? 1 : 0));
    return false;
}

OAnimToggleSwitch::OAnimToggleSwitch(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OToggleSwitch(editor, rect, tag)
{
}

bool OAnimToggleSwitch::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    shownState_ = -1;
    return OToggleSwitch::onMouseDown(event, point, buttons, modifiers, ticks);
}

bool OAnimToggleSwitch::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    const int32_t s = inMiddleZone(point) ? 1 : -1;
    if (s != shownState_) {
        // Entering or leaving the middle changes no value, so the redraw has to be requested here.
        shownState_ = s;
        setDirty(true);
    }
    return OToggleSwitch::onMouseMoved(event, point, buttons, modifiers, ticks);
}

bool OAnimToggleSwitch::onMouseUp(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (shownState_ != -1) {
        // Dropped before the base class acts, so the next drawing takes its frame from the value
        // again.
        shownState_ = -1;
        setDirty(true);
    }
    return OToggleSwitch::onMouseUp(event, point, buttons, modifiers, ticks);
}

// Order is low, pressed, high. A shown state of -1, or a pressed state whose frame is -1, falls
// back to the value: with frames 0, -1, 1 and step 1, a press in the middle gives state 2 and so
// frame 1.
int32_t OAnimToggleSwitch::frameOf(const std::array<int32_t, 3>& frames) const
{
    int32_t state = shownState_ >= 0 && shownState_ <= 2 ? shownState_ : -1;
    if (state == -1 || (state == 1 && frames[1] == -1))
        state = getStepIndex() != 0 ? 2 : 0;
    return frames[static_cast<size_t>(state)];
}

void OAnimToggleSwitch::onDraw(OCanvas& canvas, uint32_t ticks)
{
    oDrawAnimLook(*this, *this, *this, canvas, ticks, frameOf(frames_), true);
}

void OAnimToggleSwitch::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    oDrawAnimLook(*this, *this, *this, canvas, ticks, frameOf(inactiveFrames_), false);
}

namespace {

bool togglePreset(int32_t preset, std::array<int32_t, 3>& out)
{
    // Preset 0 has no pressed frame, marked by -1; preset 1 has one for each state. Other numbers
    // leave the output alone and return false, so the callers keep their present frames.
    if (preset == 0)
        out = { 0, -1, 1 };
    else if (preset == 1)
        out = { 0, 1, 2 };
    else
        return false;
    return true;
}

} // namespace

void OAnimToggleSwitch::useFramePreset(int32_t preset)
{
    std::array<int32_t, 3> f {};
    if (togglePreset(preset, f))
        setFrames(f[0], f[1], f[2]);
}

void OAnimToggleSwitch::setFrames(int32_t low, int32_t pressed, int32_t high)
{
    frames_ = { low, pressed, high };
}

void OAnimToggleSwitch::useInactiveFramePreset(int32_t preset)
{
    std::array<int32_t, 3> f {};
    if (togglePreset(preset, f))
        setInactiveFrames(f[0], f[1], f[2]);
}

void OAnimToggleSwitch::setInactiveFrames(int32_t low, int32_t pressed, int32_t high)
{
    inactiveFrames_ = { low, pressed, high };
}
