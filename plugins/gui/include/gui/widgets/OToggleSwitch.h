#pragma once
// A two-position lever. Its pane is cut along its axis into three zones: pressing or dragging
// into the first zone selects one end, into the last zone the other, and a click released in
// the middle zone flips it. Its position is the step index of its value. [main-thread]

#include <array>
#include <cstdint>

#include "gui/widgets/OControl.h"
#include "gui/widgets/ODrawAnim.h"
#include "gui/widgets/ODrawBack.h"

class OToggleSwitch : public OControl {
public:
    // Orientation bits; a vertical switch is reversed by default (position 1 at the top).
    enum : int32_t { kHorizontal = 1, kReversed = 8 };

    OToggleSwitch(OGuiEditor* editor, const ORect& rect, int32_t tag);
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // The orientation bits.
    virtual void setMode(int32_t orientation) { orientation_ = orientation; }
    virtual int32_t getMode() const { return orientation_; }
    // Distances from the pane's start along its axis.
    virtual void setZones(int32_t low, int32_t high);
    // The position a press or drag at point selects.
    virtual int32_t stateAtPoint(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);

protected:
    // The point lies strictly inside the middle zone.
    bool inMiddleZone(const OPoint& point) const;

private:
    int32_t along(const OPoint& p) const { return (orientation_ & kHorizontal) != 0 ? p.x : p.y; }
    int32_t start() const;
    int32_t lowState() const { return (orientation_ & kReversed) != 0 ? 1 : 0; }

    int32_t orientation_;
    int32_t lowZone_;
    int32_t highZone_;
    OPoint lastPoint_;
};

// Drawn from a strip: frames for position 0, a press in the middle zone (-1: none) and
// position 1.
class OAnimToggleSwitch : public OToggleSwitch, public ODrawBack, public ODrawAnim {
public:
    OAnimToggleSwitch(OGuiEditor* editor, const ORect& rect, int32_t tag);
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
    // 0: a two-frame strip (0, -1, 1); 1: a three-frame strip (0, 1, 2); others are ignored.
    virtual void useFramePreset(int32_t preset);
    virtual void setFrames(int32_t low, int32_t pressed, int32_t high);
    virtual void useInactiveFramePreset(int32_t preset);
    virtual void setInactiveFrames(int32_t low, int32_t pressed, int32_t high);
    // The frame drawn now with these frames.
    int32_t frameOf(const std::array<int32_t, 3>& frames) const;

private:
    std::array<int32_t, 3> frames_ { 0, 1, 2 };
    std::array<int32_t, 3> inactiveFrames_ { 0, 1, 2 };
    int32_t shownState_ = -1;
};
