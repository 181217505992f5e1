/*
 * Combines several buttons into one control in which each button stands for a step position. The
 * control owns its children and registers as their listener. A press goes to the topmost child
 * under the mouse, and that child also gets the moves and the release until the press ends. Its
 * value changes come back through onValueChanged, which turns them into a step value broadcast
 * under this control's own tag. setValue works the other way and switches on the children whose
 * index matches.
 */
#include "gui/widgets/OMultiButton.h"

OMultiButton::OMultiButton(OGuiEditor* editor, int32_t tag)
    : OControl(editor, {}, tag)
{
}

OMultiButton::~OMultiButton()
{
    removeAllChildren();
}

void OMultiButton::addChild(int32_t index, OControl* button)
{
    // Null and repeated buttons are ignored. A button held twice would be deleted twice by
    // removeAllChildren.
    if (button == nullptr)
        return;
    for (const Child& c : children_) {
        if (c.button == button)
            return;
    }
    button->addListener(this);
    children_.push_back({ index, button });
}

void OMultiButton::removeAllChildren()
{
    // Cleared first, because it points to one of the children about to be deleted.
    activeChild_ = nullptr;
    std::vector<Child> gone;
    // The list is already empty while the children are deleted, so a call back into this control
    // finds none that are half destroyed.
    gone.swap(children_);
    for (const Child& c : gone)
        delete c.button;
}

bool OMultiButton::isDirty() const
{
    if (OControl::isDirty())
        return true;
    for (const Child& c : children_) {
        if (c.button->isDirty())
            return true;
    }
    return false;
}

void OMultiButton::onDraw(OCanvas& canvas, uint32_t ticks)
{
    for (const Child& c : children_)
        c.button->draw(canvas, ticks);
}

void OMultiButton::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    onDraw(canvas, ticks);
}

void OMultiButton::endPress()
{
    activeChild_ = nullptr;
    pressedIndex_ = -1;
    previousIndex_ = -1;
}

bool OMultiButton::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    endPress();
    // The last added lies on top.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        if (!it->button->hitTest(event, point, buttons, modifiers, ticks))
            continue;
        activeChild_ = it->button;
        const int32_t cur = getStepIndex();
        // With step 2 current, pressing the child of index 4 stores 4 and 2: switching on goes to
        // 4, switching off returns to 2. Pressing the child of index 2 itself stores 2 and
        // offIndex_.
        if (cur == it->index) {
            pressedIndex_ = cur;
            previousIndex_ = offIndex_;
        } else {
            pressedIndex_ = it->index;
            previousIndex_ = cur;
        }
        break;
    }
    if (activeChild_ == nullptr)
        return false;
    // Both indexes must be set by now, since the child may report a new value from inside this
    // call.
    const bool taken = activeChild_->onMouseDown(event, point, buttons, modifiers, ticks);
    if (!taken)
        endPress();
    return taken;
}

bool OMultiButton::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (activeChild_ == nullptr)
        return false;
    const bool taken = activeChild_->onMouseMoved(event, point, buttons, modifiers, ticks);
    if (!taken)
        endPress();
    return taken;
}

bool OMultiButton::onMouseUp(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (activeChild_ == nullptr)
        return false;
    const bool result = activeChild_->onMouseUp(event, point, buttons, modifiers, ticks);
    // The press ends only after the child has handled the release, so a value it reports there
    // still finds the indexes.
    endPress();
    return result;
}

bool OMultiButton::onKeyRepeat(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    return onKeyDown(event, character, modifiers, keyCode, ticks);
}

void OMultiButton::onIdle(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    for (const Child& c : children_)
        c.button->onIdle(event, point, buttons, modifiers, ticks);
}

bool OMultiButton::intersects(OCanvas& canvas, uint32_t ticks, const ORect& rect)
{
    if (OControl::intersects(canvas, ticks, rect))
        return true;
    for (const Child& c : children_) {
        if (c.button->intersects(canvas, ticks, rect))
            return true;
    }
    return false;
}

bool OMultiButton::hitTest(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // Once there are children, only they count, and the gaps between them are not hit.
    if (children_.empty())
        return OControl::hitTest(event, point, buttons, modifiers, ticks);
    for (const Child& c : children_) {
        if (c.button->hitTest(event, point, buttons, modifiers, ticks))
            return true;
    }
    return false;
}

void OMultiButton::setValue(float value)
{
    OControl::setValue(value);
    const int32_t index = positionOf(value);
    for (const Child& c : children_)
        c.button->setOn(c.index == index);
}

void OMultiButton::onValueChanged(int32_t, float value)
{
    // Outside a press both indexes are -1, so changes that do not come from the mouse are dropped
    // here. A position that is already current is not broadcast again.
    const int32_t c = value >= 0.5f ? pressedIndex_ : previousIndex_;
    if (c == -1 || c == getStepIndex())
        return;
    broadcastValue(getTag(), valueOfPosition(c));
}
