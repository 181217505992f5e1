#pragma once
// The compressor's three-position knee selector (Soft, Middle, Hard): one bitmap of rows (the
// positions, the same highlighted, the same inactive) and a click region per position. A press
// and drag across the regions changes the position at most once; the wheel and the step keys
// move it, held to the ends. [main-thread]

#include <cstdint>
#include <vector>

#include "gui/widgets/OControl.h"

class OBitmap;

namespace qb::chstrip {

class OHXAQ_KneeSwitch : public OControl {
public:
    OHXAQ_KneeSwitch(OGuiEditor* editor, const ORect& rect, int32_t tag);

    // Row (position + count when highlighted) of the bitmap; inactive: row position + 2 count.
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // Always taken.
    bool onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks) override;
    // Page Down -10, Page Up +10, Up +1, Down -1 positions; other keys go to the control.
    bool onKeyDown(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;

    // Not owned.
    virtual void setBitmaps(OBitmap* bitmap, OBitmap* inactive, int32_t positions, int32_t frameHeight);
    // In the space of the control's rectangle; copied.
    virtual void setRegions(const ORect* regions, int32_t count);
    // The first region holding the point, else the current position.
    virtual int32_t regionAt(const OPoint& point) const;
    virtual void setHighlight(bool on, bool redraw);
    bool isHighlighted() const { return highlight_; }
    // The position the value stands for: its plain value (0..positions - 1).
    int32_t position() const;

private:
    void drawRow(OCanvas& canvas, OBitmap* bitmap, int32_t row);
    // Broadcasts position j's value when it is not the current position; false otherwise.
    bool moveTo(int32_t j);

    OBitmap* bitmap_ = nullptr;
    OBitmap* inactiveBitmap_ = nullptr;
    int32_t positions_ = 0;
    int32_t frameHeight_ = 0;
    std::vector<ORect> regions_;
    bool pressed_ = false;
    bool highlight_ = false;
};

} // namespace qb::chstrip
