#pragma once
// A radio group of buttons: it owns the buttons added to it, listens to them and broadcasts
// the index of the pressed one as its own value. Pressing the selected button again selects
// the off index; a button that reports off at its release restores the index from before the
// press. The group's own rectangle is empty, so only its buttons are hit. The buttons live
// in the group's coordinate space and are not panes of a view. [main-thread]

#include <cstdint>
#include <vector>

#include "gui/widgets/OControl.h"
#include "gui/widgets/OListener.h"

class OMultiButton : public OControl, public OListener {
public:
    OMultiButton(OGuiEditor* editor, int32_t tag);
    // Deletes every button.
    ~OMultiButton() override;

    // The pane's flag (mouse input); the listener's is reached through OListener.
    using OControl::isEnabled;
    using OControl::setEnabled;

    bool isDirty() const override;
    // Each button, in the order added.
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onKeyRepeat(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    void onIdle(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool intersects(OCanvas& canvas, uint32_t ticks, const ORect& rect) override;
    // A button is hit; a group without buttons answers with the pane's own test.
    bool hitTest(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // Then the button of the value's index is on and every other off.
    void setValue(float value) override;
    // A button's broadcast.
    void onValueChanged(int32_t tag, float value) override;

    // Takes ownership; ignored for null or a button already in the group.
    virtual void addChild(int32_t index, OControl* button);
    virtual void removeAllChildren();
    virtual void setOffIndex(int32_t index) { offIndex_ = index; }
    virtual int32_t getOffIndex() const { return offIndex_; }

private:
    struct Child {
        int32_t index;
        OControl* button;
    };
    void endPress();

    std::vector<Child> children_;
    OControl* activeChild_ = nullptr;
    int32_t offIndex_ = 0;
    int32_t pressedIndex_ = -1;
    int32_t previousIndex_ = -1;
};
