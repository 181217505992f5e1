#pragma once
// A view of text panes, each tagged like the control whose text it is, of which it shows the
// one that belongs to the control being dragged (at once, and for the hold time after the
// release) or else the one of the hovered control; over no control none. Panes added to it
// are disabled and hidden until their control is dragged or hovered. [main-thread]

#include "gui/widgets/OView.h"

class OMultiTextView : public OView {
public:
    OMultiTextView(OGuiEditor* editor, const ORect& rect);

    bool addChild(OPane* pane) override;
    // Follows the editor's capture and hover panes.
    void onIdle(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;

    int32_t getShownTag() const { return shownTag_; }
    // Milliseconds the dragged control's text stays after the release.
    void setHoldTime(int32_t ms) { holdTime_ = ms; }
    int32_t getHoldTime() const { return holdTime_; }

protected:
    // Shows the texts of that tag and hides the others (kONoTag: hides all); a change of the
    // shown tag makes the view dirty. For views that choose the text themselves.
    void showOnly(int32_t tag);

private:
    enum : int32_t { kNothing = 0, kCaptured = 1, kHovered = 2 };
    bool hasChildTagged(int32_t tag) const;

    int32_t shownTag_ = kONoTag;
    int32_t state_ = kNothing;
    uint32_t holdStart_ = 0;
    int32_t holdTime_ = 500;
};
