#pragma once
// The small knob of a compressor or EQ parameter in the panel. With a guide knob linked, all
// its input goes to the guide, which opens over it; without one it frames its own edits with
// the messages 1 and 0. [main-thread]

#include <cstdint>

#include "gui/widgets/ODial.h"

namespace qb::chstrip {

class OHXAQ_GuideUpperDial;

class OHXAQ_GuideLowerDial : public OAnimDial {
public:
    OHXAQ_GuideLowerDial(OGuiEditor* editor, const ORect& rect, int32_t tag);

    // The value's frame, or frame 0 while the guide is not closed (it covers the knob).
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks) override;
    bool onKeyDown(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    bool onKeyUp(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;

    virtual void setHighlightColumns(int32_t normal, int32_t highlight);
    // Not owned; null unlinks.
    virtual void setGuide(OHXAQ_GuideUpperDial* guide) { guide_ = guide; }
    OHXAQ_GuideUpperDial* getGuide() const { return guide_; }
    virtual void setHighlight(bool on, bool redraw);

private:
    int32_t shownFrame(int32_t frames) const;

    int32_t normalColumn_ = 0;
    int32_t highlightColumn_ = 1;
    OHXAQ_GuideUpperDial* guide_ = nullptr;
};

} // namespace qb::chstrip
