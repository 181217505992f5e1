#pragma once
// Small widgets of the harness editor, standing in for the interactive widgets of the effect
// editors: a knob that is dragged vertically, a text pane that shows its parameter's value,
// and an edit field that is edited (tracks) after a double click, like a text edit.

#include <string>
#include <vector>

#include "gui/platform/OColor.h"
#include "gui/widgets/OControl.h"
#include "gui/widgets/ODrawAnim.h"
#include "gui/widgets/ODrawBack.h"

namespace qb::test {

// Takes the press; a vertical drag broadcasts the value at one step (0.01) a pixel upwards,
// a quarter of that with Shift. Shows frame trunc(v * (n - 1) + 0.5) of its strip.
class HarnessKnob : public OControl, public ODrawBack, public ODrawAnim {
public:
    HarnessKnob(OGuiEditor* editor, const ORect& rect, int32_t tag);
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;

    int32_t shownFrame() const;
    // Handler calls in order: "down x,y b<buttons>", "moved x,y", "up x,y" (own coordinates).
    std::vector<std::string> calls;

private:
    OPoint pressPoint_;
    float pressValue_ = 0.0f;
};

// A box of one colour with its parameter's value text.
class HarnessTextPane : public OControl {
public:
    HarnessTextPane(OGuiEditor* editor, const ORect& rect, int32_t tag, const OColor& box);
    void onDraw(OCanvas& canvas, uint32_t ticks) override;

private:
    OColor box_;
};

// Shows its value; a double click starts editing (the pane tracks) and the field then shows
// frame 1 of its strip instead. A key press while editing is taken; Up and Down are typed
// into it rather than stepping.
class HarnessEditField : public OControl, public ODrawBack, public ODrawAnim {
public:
    HarnessEditField(OGuiEditor* editor, const ORect& rect, int32_t tag);
    bool onBeginTracking(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onEndTracking(bool accept) override;
    bool onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks) override;
    bool onKeyDown(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    void onDraw(OCanvas& canvas, uint32_t ticks) override;

    bool isEditing() const { return editing_; }
    // accept of every end of an edit, in order.
    std::vector<bool> ends;
    // Key codes and wheel distances taken while editing.
    std::vector<int32_t> keys;
    std::vector<int32_t> wheels;
    // While set, the field refuses the wheel even while editing.
    bool refuseWheel = false;

private:
    bool editing_ = false;
};

} // namespace qb::test
