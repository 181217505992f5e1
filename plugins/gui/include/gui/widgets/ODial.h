#pragma once
// Knobs. Angles are integer degrees around the dial's centre on the screen: 0 straight below,
// growing clockwise (90 left, 180 above, 270 right). A relative angle counts from the middle
// of the gap outside the dial's range in the direction the value grows, so the range's
// relative start is below its relative end and the value is proportional between them.
// A dial turns pointer movement into a value by a linear drag, by turning around its centre
// or by a press at an angle; a rotary switch snaps to its positions and may have clickable
// position labels, even outside its pane. Like every control they only broadcast; the editor
// sets the value back. [main-thread]

#include <cstdint>

#include "gui/widgets/OControl.h"
#include "gui/widgets/ODrawAnim.h"
#include "gui/widgets/ODrawBack.h"
#include "gui/widgets/OPositionLabels.h"

// 0..359; exact integer arithmetic.
int32_t oWrap360(int32_t angle);
// -180..179.
int32_t oWrap180(int32_t angle);

// Converts points into absolute and relative angles of a range.
class OVectorToDegree {
public:
    // Direction flags: the value grows clockwise or counter-clockwise.
    enum : int32_t { kClockwise = 4, kCounterClockwise = 8 };

    OVectorToDegree() = default;
    virtual ~OVectorToDegree() = default;
    OVectorToDegree(const OVectorToDegree&) = default;
    OVectorToDegree& operator=(const OVectorToDegree&) = default;

    virtual void setDirectionFlags(int32_t flags) { directionFlags_ = flags; }
    virtual int32_t getDirectionFlags() const { return directionFlags_; }
    // In the space of the points given later.
    virtual void setCenter(const OPoint& center) { center_ = center; }
    virtual void getCenter(OPoint& center) const { center = center_; }
    // Absolute angles.
    virtual void setRange(int32_t start, int32_t end);
    virtual int32_t getStartAngle() const { return startAngle_; }
    virtual int32_t getEndAngle() const { return endAngle_; }
    // The absolute angle of the middle of the gap.
    virtual int32_t getReferenceAngle() const;
    virtual int32_t angleOf(const OPoint& point) const;
    virtual int32_t toRelative(int32_t angle) const;
    virtual int32_t toAbsolute(int32_t relative) const;
    virtual int32_t getRelativeStart() const { return toRelative(startAngle_); }
    virtual int32_t getRelativeEnd() const { return toRelative(endAngle_); }
    virtual int32_t relativeAngleOf(const OPoint& point) const { return toRelative(angleOf(point)); }

private:
    int32_t startAngle_ = 45;
    int32_t endAngle_ = 315;
    int32_t directionFlags_ = kClockwise;
    OPoint center_;
};

class ODial : public OControl {
public:
    // Drag modes: jump to the pressed angle and turn, turn relative to the value, linear.
    enum : int32_t { kCircularJump = 0, kCircular = 1, kLinear = 2 };
    // hitPart results; 3 refuses the press, 4 is a rotary switch's position label.
    enum : int32_t { kHitNone = 0, kHitDial = 1, kHitIndicator = 2, kHitRefused = 3, kHitLabel = 4 };

    ODial(OGuiEditor* editor, const ORect& rect, int32_t tag);
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // Hit when hitPart is not 0.
    bool hitTest(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    virtual int32_t hitPart(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);

    virtual void setMode(int32_t mode) { dragMode_ = mode; }
    virtual int32_t getMode() const { return dragMode_; }
    virtual void setDirectionFlags(int32_t flags) { directionFlags_ = flags; }
    virtual int32_t getDirectionFlags() const { return directionFlags_; }
    // Absolute angles.
    virtual void setAngles(int32_t start, int32_t end);
    virtual int32_t getStartAngle() const { return startAngle_; }
    virtual int32_t getEndAngle() const { return endAngle_; }
    // Relative to the pane's top-left.
    virtual void setCenter(int32_t x, int32_t y) { setCenterPoint({ x, y }); }
    virtual void setCenterPoint(const OPoint& center) { center_ = center; }
    virtual void getCenter(OPoint& center) const { center = center_; }
    // Whether a press near the indicator is told apart from other presses (mode 0).
    virtual void setGrabMode(bool on) { grabMode_ = on; }
    virtual bool isGrabMode() const { return grabMode_; }
    // Degrees, limited to 0..90.
    virtual void setGrabTolerance(int32_t degrees);
    virtual int32_t getGrabTolerance() const { return grabTolerance_; }
    // Factor on the value step per pixel of a linear drag.
    virtual void setSensitivity(float sensitivity) { sensitivity_ = sensitivity; }
    virtual float getSensitivity() const { return sensitivity_; }
    virtual float computeDragValue(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    // The value of the point's angle.
    virtual float valueAtPoint(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    virtual float circularDragValue(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    virtual float linearDragValue(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    // Loads g from the dial's range, direction and centre (in the space of the pane's
    // rectangle).
    virtual void setupGeometry(int32_t mode, bool grabbed, OVectorToDegree& g);

private:
    // The overshoot into the gap of a point's relative angle.
    int32_t overshootOf(const OPoint& point) const;

    int32_t dragMode_ = kLinear;
    OVectorToDegree geometry_;
    int32_t directionFlags_ = OVectorToDegree::kClockwise;
    int32_t startAngle_ = 30;
    int32_t endAngle_ = 330;
    OPoint center_;
    bool fineActive_ = false;
    float fineFactor_ = 0.25f;
    float startValue_ = 0.0f;
    OPoint lastPoint_;
    bool grabbed_ = false;
    bool grabMode_ = false;
    int32_t grabTolerance_ = 30;
    int32_t lastAngle_ = 0;
    int32_t angleAccum_ = 0;
    int32_t pixelAccum_ = 0;
    float sensitivity_ = 1.0f;
};

// A dial with the positions of its step; its range is widened by half a position on each
// side so the end positions are as easy to reach as the others.
class ORotarySwitch : public ODial {
public:
    ORotarySwitch(OGuiEditor* editor, const ORect& rect, int32_t tag);
    // A press on a position label selects it; then the dial's press runs.
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    int32_t hitPart(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // Only a change of position changes the value.
    float computeDragValue(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    float valueAtPoint(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    void setupGeometry(int32_t mode, bool grabbed, OVectorToDegree& g) override;
    // rect relative to the pane's top-left; index -1 stands for the number of entries.
    virtual void addPosition(const ORect& rect, int32_t index) { positions_.add(rect, index); }
    // Entry i gets index i; nothing for null or a count of 0 or less.
    virtual void addPositions(const ORect* rects, int32_t count) { positions_.addAll(rects, count); }
    virtual void clearPositions() { positions_.clear(); }
    // The index of the first label under the point, else -1.
    virtual int32_t positionAt(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);

private:
    // The number of positions minus one (0 for a single position).
    int32_t lastPosition() const;

    OPositionLabels positions_;
};

// Frame trunc(value * (frames - 1) + 0.5) of a strip.
class OAnimDial : public ODial, public ODrawBack, public ODrawAnim {
public:
    OAnimDial(OGuiEditor* editor, const ORect& rect, int32_t tag);
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
};

// The frame of its position.
class OAnimRotarySwitch : public ORotarySwitch, public ODrawBack, public ODrawAnim {
public:
    OAnimRotarySwitch(OGuiEditor* editor, const ORect& rect, int32_t tag);
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
};
