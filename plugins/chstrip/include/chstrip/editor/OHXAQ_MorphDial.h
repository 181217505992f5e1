#pragma once
// The Morph knob: a guide knob (OHXAQ_EditDialImp) that glides to its value over several
// redraws instead of jumping, repaints only its knob and its position bar, and has a third
// look (the edited column) for a sound that no longer equals its morph position. Setting a
// new value clears that look; it shows only while the knob is not highlighted.
// [main-thread]

#include <cstdint>

#include "chstrip/editor/OHXAQ_EditDialImp.h"

namespace qb::chstrip {

class OHXAQ_MorphDial : public OHXAQ_EditDialImp {
public:
    OHXAQ_MorphDial(OGuiEditor* editor, const ORect& rect, int32_t tag);

    // One step of the glide, in both regions: background, then the frame.
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    // The value's frame at once, from the inactive painters.
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // The guide's timing, then a redraw while the shown frame is not the value's.
    void onIdle(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // A different value clears the edited look.
    void setValue(float value) override;
    // Remembers the request; the edited column while edited and not highlighted.
    void setHighlight(bool on, bool redraw) override;

    virtual void setColumns(int32_t normal, int32_t highlight, int32_t edited);
    // In control coordinates; the knob region is also the mouse rectangle.
    virtual void setKnobRegion(const ORect& rect);
    virtual void setStripRegion(const ORect& rect) { stripRegion_ = rect; }
    // Nothing when unchanged; else the look follows (not highlighted).
    virtual void setEdited(bool edited);
    // Not edited; the highlight again when it was last asked for.
    virtual void clearEdited();

    bool isEdited() const { return edited_; }
    int32_t getShownFrame() const { return shownFrame_; }
    // The frame the value shows: int(value x (frames - 1) + 0.5).
    int32_t targetFrame() const;

private:
    int32_t nextFrame() const;
    void showLook(bool highlighted);
    void drawRegion(OCanvas& canvas, uint32_t ticks, const ORect& region, int32_t frame, bool active);

    bool edited_ = false;
    bool highlightRequested_ = false;
    int32_t shownFrame_ = 0;
    int32_t editedColumn_ = 2;
    ORect knobRegion_;
    ORect stripRegion_;
    OPoint lastMouse_;
    bool dragging_ = false;
    bool firstDraw_ = true;
};

} // namespace qb::chstrip
