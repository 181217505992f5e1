#pragma once
// Linear faders. A slider's handle travels along one axis of its pane; a press jumps to the
// pointer, drags by the handle only, pages toward the pointer or drags endlessly with the
// pointer hidden and pinned (by mode). Shift (when fine mode is enabled) drags at a quarter
// of the rate. A slide switch is a slider of fixed positions whose handle follows the
// pointer and snaps, with optional clickable position labels. Like every control they only
// broadcast; the editor sets the value back. Paging advances only on the mouse-moved calls
// the editor passes on while the button is held. [main-thread]

#include <cstdint>

#include "gui/widgets/OControl.h"
#include "gui/widgets/ODrawAnim.h"
#include "gui/widgets/ODrawBack.h"
#include "gui/widgets/ODrawKnob.h"
#include "gui/widgets/OPositionLabels.h"

class OSlider : public OControl {
public:
    // Press modes; any other value drags relatively from the current value.
    enum : int32_t { kEndless = 0, kJump = 1, kHandleOnly = 2, kPage = 3 };
    // Orientation bits; a vertical slider is reversed by default (its maximum at the top).
    enum : int32_t { kHorizontal = 1, kReversed = 8 };
    // hitTest results.
    enum : int32_t { kHitNone = 0, kHitHandle = 1, kHitTrack = 2, kHitLabel = 3 };

    OSlider(OGuiEditor* editor, const ORect& rect, int32_t tag);
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // Shows a hidden pointer again where the press was.
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // 0 outside the mouse rectangle, 1 on the handle, 2 elsewhere on the pane (as a bool:
    // hit or not).
    bool hitTest(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    virtual int32_t hitPart(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);

    virtual void setMode(int32_t mode) { mode_ = mode; }
    virtual int32_t getMode() const { return mode_; }
    virtual void setOrientation(int32_t orientation) { orientation_ = orientation; }
    virtual int32_t getOrientation() const { return orientation_; }
    // Relative to the pane's top-left at value position 0.
    virtual void setHandleRect(const ORect& rect) { handleRect_ = rect; }
    // At the current value, in the space of the pane's rectangle.
    virtual void getHandleRect(ORect& rect) const;
    virtual int32_t getTrackLength() const;
    virtual int32_t getHandleLength() const;
    virtual int32_t getTravel() const;
    virtual float computeDragValue(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    // The value that puts the handle's centre under the pointer.
    virtual float valueAtPoint(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    virtual float relativeDragValue(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    virtual float pinnedDragValue(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    virtual float pageValue(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);

    bool isPointerHidden() const { return !pointerShown_; }

protected:
    // The value at the point for a track of that travel whose handle centre lies half of
    // (track length - travel) in.
    float valueAlong(const OPoint& point, int32_t travel) const;
    int32_t along(const OPoint& p) const { return (orientation_ & kHorizontal) != 0 ? p.x : p.y; }

private:
    int32_t mode_ = kJump;
    int32_t orientation_;
    ORect handleRect_;
    bool fineActive_ = false;
    float fineFactor_ = 0.25f;
    float startValue_ = 0.0f;
    OPoint lastPoint_;
    int32_t pixelAccum_ = 0;
    float pressValue_ = 0.0f;
    int32_t fineOffset_ = 0;
    int32_t pageDirection_ = 0;
    uint32_t nextPageTime_ = 0;
    bool pointerShown_ = true;
    OPoint pressPoint_;
};

// Drawn as a background and a handle bitmap.
class OKnobSlider : public OSlider, public ODrawKnob, public ODrawBack {
public:
    OKnobSlider(OGuiEditor* editor, const ORect& rect, int32_t tag);
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
};

// Drawn as a background and frame trunc(value * frame count) of a strip.
class OAnimSlider : public OSlider, public ODrawBack, public ODrawAnim {
public:
    OAnimSlider(OGuiEditor* editor, const ORect& rect, int32_t tag);
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
};

class OSlideSwitch : public OSlider {
public:
    OSlideSwitch(OGuiEditor* editor, const ORect& rect, int32_t tag);
    // A press on a position label selects it; then the press jumps to the position under
    // the pointer.
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // 3 on a position label, else the slider's parts.
    int32_t hitPart(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool hitTest(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // Always jump mode.
    void setMode(int32_t mode) override;
    // The whole track.
    int32_t getTravel() const override;
    // Both: the snapped value under the pointer.
    float computeDragValue(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    float valueAtPoint(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // rect relative to the pane's top-left; index -1 stands for the number of entries.
    virtual void addPosition(const ORect& rect, int32_t index);
    // Entry i gets index i; nothing for null or a count of 0 or less.
    virtual void addPositions(const ORect* rects, int32_t count);
    virtual void clearPositions() { positions_.clear(); }
    // The index of the first label under the point, else -1.
    virtual int32_t positionAt(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);

private:
    OPositionLabels positions_;
};

class OAnimSlideSwitch : public OSlideSwitch, public ODrawBack, public ODrawAnim {
public:
    OAnimSlideSwitch(OGuiEditor* editor, const ORect& rect, int32_t tag);
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
};
