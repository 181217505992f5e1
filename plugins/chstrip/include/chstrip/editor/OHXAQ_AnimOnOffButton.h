#pragma once
// A bypass switch of the channel strip: an on/off button drawn from a two-frame strip that
// reacts only inside a click rectangle smaller than its picture, and that the wheel switches
// on (up) or off (down). [main-thread]

#include <cstdint>

#include "gui/widgets/OButton.h"

namespace qb::chstrip {

class OHXAQ_AnimOnOffButton : public OAnimOnOffButton {
public:
    // The click rectangle starts as the control's.
    OHXAQ_AnimOnOffButton(OGuiEditor* editor, const ORect& rect, int32_t tag);

    // A primary press inside the click rectangle sends the other state; nothing else is taken.
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // Inside the click rectangle any notch is taken; it sends only a change.
    bool onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks) override;

    // In the space of the control's rectangle.
    virtual void getClickRect(ORect& rect) const { rect = clickRect_; }
    virtual void setClickRect(const ORect& rect) { clickRect_ = rect; }

private:
    ORect clickRect_;
};

} // namespace qb::chstrip
