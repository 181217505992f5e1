#pragma once
// A parameter handle on the reverb graph: a label bitmap with the parameter's value text that
// sits where the parameter shows on the graph (a time, a frequency or a step) and moves along
// its movement line. Dragging it turns the label's place back into a step, which the handle
// broadcasts under its tag when it differs. Its pane covers the graph; only the label draws
// and takes the mouse. Coordinates are the graph's own. [main-thread]

#include <array>
#include <cstdint>

#include "gui/widgets/OControl.h"
#include "gui/widgets/ODrawAnim.h"
#include "gui/widgets/ODrawFont.h"

namespace qb::reverb {

class OSReverbGraph;

struct ReverbHandleGeometry {
    int32_t parameter;
    const char* bitmap; // frames stacked: 0 normal, 1 selected, 2 inactive
    int32_t frames;
    int32_t width; // label size
    int32_t height; // one frame
    ORect valueRect; // where the value text goes, relative to the label
    OPoint pin; // the label's point that marks the place, relative to the label
    OPoint lineStart; // the label's top-left moves from here ...
    OPoint lineEnd; // ... to here
};
inline constexpr int32_t kReverbHandleCount = 10;
// In the order the editor builds them.
const std::array<ReverbHandleGeometry, kReverbHandleCount>& reverbHandleGeometry();

// Value font of the labels and value boxes.
inline constexpr const char* kReverbFontCharacters = "0123456789 .,=/*-+[]mskHz";
inline constexpr int32_t kReverbGlyphWidth = 6;
inline constexpr int32_t kReverbGlyphHeight = 9;
inline constexpr int32_t kReverbFontAlign = 18; // centred both ways

class OSReverbKnob : public OControl, public ODrawAnim, public ODrawFont {
public:
    // rect: the graph's rectangle; graph is not owned.
    OSReverbKnob(
        OGuiEditor* editor, const ORect& rect, const ReverbHandleGeometry& geometry, OSReverbGraph* graph);

    const ReverbHandleGeometry& geometry() const { return geometry_; }
    // The label's top-left and pin (graph coordinates).
    OPoint corner() const { return corner_; }
    OPoint pinPoint() const { return corner_ + geometry_.pin; }
    ORect labelRect() const;
    // The place of the current steps of the model; nothing while dragged.
    void place();
    // The corner of a place, limited to the movement line's box.
    OPoint limitedCorner(const OPoint& corner) const;
    // The step a label at corner stands for (the inverse of place), limited to the range.
    int32_t stepAt(const OPoint& corner) const;
    // Whether the window reaches the handle's minimum place (Room Size, High Ratio and Low
    // Ratio can lie beyond it); the others always are.
    bool reachable() const;
    bool isDragged() const { return dragged_; }

    // Also redraws the graph below the label.
    void setDirty(bool dirty) override;
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // The label is the handle (graph coordinates).
    bool hitTest(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // The wheel and keys do nothing: handles only drag.
    bool onWheel(OEvent&, const OPoint&, int32_t, uint32_t) override { return false; }
    bool onKeyDown(OEvent&, char, OModifierKeys, int32_t, uint32_t) override { return false; }

private:
    // Graph coordinates of a point in the pane's own space.
    OPoint graphPoint(const OPoint& point) const;
    void setCorner(const OPoint& corner);
    void drawLabel(OCanvas& canvas, uint32_t ticks, int32_t frame);
    // x on the movement line of t ms over [0, span].
    int32_t timeToX(double t, double span) const;
    int32_t frequencyToX(double hz) const;
    // Fractions of the corner along the line's x and y range, 0..1.
    double fractionX(const OPoint& corner) const;
    double fractionY(const OPoint& corner) const;

    ReverbHandleGeometry geometry_;
    OSReverbGraph* graph_;
    OPoint corner_;
    OPoint grab_;
    bool dragged_ = false;
};

} // namespace qb::reverb
