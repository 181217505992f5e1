/*
 * A pane that holds other panes and passes updates, drawing and hit tests on to them. An update
 * either redraws the whole view, its look first and the children over it, or lets each child
 * decide for itself. Around each child call the canvas offset is moved by the view's position, so
 * children work in coordinates relative to the view and nested views add up.
 */
#include "gui/widgets/OView.h"

#include <algorithm>

#include "gui/platform/OCanvas.h"

OView::OView(OGuiEditor* editor, const ORect& rect)
    : OPane(editor)
{
    setRect(rect);
}

OView::~OView()
{
    // Resets the parent of the remaining children, so that none points to a destroyed view.
    removeAllChildren();
}

void OView::update(OCanvas& canvas, uint32_t ticks, const ORect& updateRect)
{
    if (!isVisible())
        return;
    if (isDirty() || isInUpdateRect(canvas, ticks, updateRect))
        draw(canvas, ticks);
    else
        updateChildren(canvas, ticks, updateRect);
}

void OView::draw(OCanvas& canvas, uint32_t ticks)
{
    if (isVisible()) {
        drawLook(canvas, ticks);
        drawChildren(canvas, ticks);
    }
    // Cleared for a hidden view too, although nothing was drawn.
    setDirty(false);
}

OPane* OView::findPaneAt(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (OPane::findPaneAt(event, point, buttons, modifiers, ticks) != this)
        return nullptr;
    // Searches backwards because later children are drawn over earlier ones. A point that hits the
    // view but no child gives null, not the view.
    for (int32_t i = children_.count() - 1; i >= 0; --i) {
        if (OPane* found = children_.at(i)->findPaneAt(event, point, buttons, modifiers, ticks))
            return found;
    }
    return nullptr;
}

bool OView::addChild(OPane* pane)
{
    if (!children_.add(pane))
        return false;
    pane->setParent(this);
    return true;
}

bool OView::removeChild(OPane* pane)
{
    if (!children_.remove(pane, false))
        return false;
    pane->setParent(nullptr);
    return true;
}

void OView::removeAllChildren()
{
    while (children_.count() > 0) {
        OPane* last = children_.at(children_.count() - 1);
        if (!removeChild(last))
            children_.remove(last, false);
    }
}

void OView::fitToChildren()
{
    ORect r;
    getRect(r);
    int32_t width = r.width();
    int32_t height = r.height();
    for (int32_t i = 0; i < children_.count(); ++i) {
        ORect c;
        children_.at(i)->getRect(c);
        // Child edges are relative to the view: a view 50 wide with a child ending at 70 becomes
        // 70 wide. It never shrinks.
        width = std::max(width, c.right);
        height = std::max(height, c.bottom);
    }
    setRect({ r.left, r.top, r.left + width, r.top + height });
}

void OView::moveIntoView(OCanvas& canvas) const
{
    OPoint offset;
    canvas.getOffset(offset);
    OPoint position;
    getPosition(position);
    canvas.setOffset(offset + position);
}

void OView::updateChild(OPane* child, OCanvas& canvas, uint32_t ticks, const ORect& updateRect)
{
    // Restores the offset on return; otherwise the next child would be shifted by the view's
    // position twice.
    OCanvasStateSt state(&canvas);
    moveIntoView(canvas);
    child->update(canvas, ticks, updateRect);
}

void OView::updateChildren(OCanvas& canvas, uint32_t ticks, const ORect& updateRect)
{
    for (int32_t i = 0; i < children_.count(); ++i)
        updateChild(children_.at(i), canvas, ticks, updateRect);
}

void OView::drawChild(OPane* child, OCanvas& canvas, uint32_t ticks)
{
    OCanvasStateSt state(&canvas);
    moveIntoView(canvas);
    child->draw(canvas, ticks);
}

void OView::drawChildren(OCanvas& canvas, uint32_t ticks)
{
    for (int32_t i = 0; i < children_.count(); ++i)
        drawChild(children_.at(i), canvas, ticks);
}
