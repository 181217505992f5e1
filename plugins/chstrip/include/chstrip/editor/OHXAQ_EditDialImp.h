#pragma once
// A knob with a timed guide: a press, a wheel turn or a step key begins the guide (message 1,
// which the editor turns into highlights of the related controls); it ends (message 0) once
// the knob has had no input for the hold time, or the knob is made inactive. The highlight
// selects another column of the knob's strip. The drive knob is one of these; the morph knob
// adds its own look. [main-thread]

#include <cstdint>

#include "gui/widgets/ODial.h"

namespace qb::chstrip {

class OHXAQ_EditDialImp : public OAnimDial {
public:
    OHXAQ_EditDialImp(OGuiEditor* editor, const ORect& rect, int32_t tag);

    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks) override;
    bool onKeyDown(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    // Ends the guide when its time is up or the knob went inactive.
    void onIdle(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;

    virtual void setHighlightColumns(int32_t normal, int32_t highlight);
    // Sets the guide flag, sends message 1 and takes time as the last input.
    virtual void beginGuide(uint32_t time);
    virtual int32_t getHoldTime() const { return holdTime_; }
    virtual void setHoldTime(int32_t ms) { holdTime_ = ms; }
    // The highlight or the normal column for the active strip; redraw marks the knob dirty.
    virtual void setHighlight(bool on, bool redraw);
    // endGuide while a guide shows.
    virtual void endGuideIfShowing(bool broadcast);
    // Clears the guide flag and the time; message 0 when asked.
    virtual void endGuide(bool broadcast);

    bool isGuideShowing() const { return guide_; }
    uint32_t getLastInputTime() const { return lastInput_; }

protected:
    void selectColumn(int32_t column);
    int32_t normalColumn() const { return normalColumn_; }
    int32_t highlightColumn() const { return highlightColumn_; }

private:
    void input(uint32_t ticks);

    bool guide_ = false;
    uint32_t lastInput_ = 0;
    int32_t holdTime_ = 2000;
    int32_t normalColumn_ = 0;
    int32_t highlightColumn_ = 1;
};

// The Drive knob.
class OHXAQ_DriveDial : public OHXAQ_EditDialImp {
public:
    using OHXAQ_EditDialImp::OHXAQ_EditDialImp;
};

} // namespace qb::chstrip
