/*
 * Keeps an ordered list of child views and passes drawing, events, focus and layout on to them.
 * Child bounds are relative to the container's top left corner, so each level shifts points and
 * rectangles by its own position. Children are drawn in list order and searched for events in
 * reverse, which makes the last one the topmost. The list holds a reference on each child, and the
 * remembered mouse and drag children are cleared when they leave. An optional offscreen surface
 * collects the drawing before it is copied to the target.
 */
#include "sdk/gui/CViewContainer.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "sdk/gui/CBitmap.h"
#include "sdk/gui/CControl.h"
#include "sdk/gui/CDrawContext.h"
#include "sdk/gui/CFrame.h"

namespace Kolvarden {

CViewContainer::CViewContainer(const CRect& size, CFrame* frame, CBitmap* background)
    : CView(size)
{
    // Setting the frame does not attach the container. Children added now are only stored, and
    // onAttach reaches them later.
    frame_ = frame;
    if (background)
        setBackground(background);
}

CViewContainer::CViewContainer(const CViewContainer& other)
    : CView(other)
    , backgroundColor_(other.backgroundColor_)
    , backgroundOffset_(other.backgroundOffset_)
    , useOffscreen_(other.useOffscreen_)
{
    // A new copy has one reference and addChild takes a second. The detachAllChildren(true) in the
    // destructor gives both back.
    for (CView* child : other.children_)
        addChild(child->newCopy());
}

CViewContainer::~CViewContainer()
{
    CViewContainer::detachAllChildren(true);
    if (offscreen_)
        offscreen_->release();
}

void CViewContainer::draw(CDrawContext* context)
{
    drawRect(context, size_);
}

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect)
{
    CDrawContext* dc = context;
    // Direct drawing moves the context's origin to this container's corner, so offsets add up
    // through nested containers. The saved value undoes the move at the end.
    const CPoint savedOffset = context->offset;
    if (useOffscreen_) {
        // Made on first use when attaching has not done it, then kept for later draws.
        if (!offscreen_)
            offscreen_ = new COffscreenContext(frame_, size_.width(), size_.height(), kBlackCColor);
        dc = offscreen_;
    } else {
        context->offset.offset(size_.left, size_.top);
    }

    // The update rectangle arrives in the parent's coordinates. With bounds (100, 50, 300, 150)
    // and an update of (90, 40, 150, 80), bounded is (100, 50, 150, 80) and client, in local
    // coordinates, is (0, 0, 50, 30).
    CRect bounded = updateRect;
    bounded.bound(size_);
    CRect client = bounded;
    client.offset(-size_.left, -size_.top);

    CRect oldClip;
    dc->getClipRect(oldClip);
    // For an offscreen container the whole surface is the starting clip, not whatever the previous
    // draw left there.
    if (useOffscreen_ && !isTypeOf("CFrame"))
        oldClip = CRect(0, 0, size_.width(), size_.height());
    CRect newClip = client;
    newClip.bound(oldClip);
    dc->setClipRect(newClip);

    // The background comes first because the children are painted over it.
    drawBackgroundRect(dc, client);

    // A copy, so a child that detaches itself while drawing cannot break the walk.
    const std::vector<CView*> children(children_.begin(), children_.end());
    for (CView* child : children) {
        if (!needsDraw(child, client))
            continue;
        // The child may paint only where its bounds meet the current clip; a child with nothing
        // left there is skipped.
        CRect childClip = child->bounds();
        childClip.bound(newClip);
        if (childClip.isEmpty())
            continue;
        dc->setClipRect(childClip);
        // The child gets the rectangle in this container's coordinates, which are the parent
        // coordinates its own drawRect expects.
        child->drawRect(dc, client);
    }

    // The old clip was read under the shifted offset, so it has to be set back before the offset
    // is restored.
    dc->setClipRect(oldClip);
    // Only the updated part is copied. In the example above, the surface area starting at (0, 0)
    // goes to (100, 50, 150, 80).
    if (useOffscreen_)
        offscreen_->copyFrom(context, bounded, CPoint { client.left, client.top });
    else
        context->offset = savedOffset;
    setDirty(false);
}

bool CViewContainer::isDirty() const
{
    if (dirty_)
        return true;
    // A dirty child counts only if part of it lies inside the container, since the rest could not
    // be seen. In a container 200 wide, a child starting at 250 is ignored.
    const CRect area(0, 0, size_.width(), size_.height());
    for (CView* child : children_) {
        if (!child->isDirty())
            continue;
        CRect r = child->bounds();
        r.bound(area);
        if (!r.isEmpty())
            return true;
    }
    return false;
}

void CViewContainer::invalidateRect(const CRect& rect)
{
    if (!visible_)
        return;
    // Moves the rectangle from local to parent coordinates and cuts it to the bounds. In a
    // container at (100, 50, 300, 150), the area (10, 10, 20, 20) goes up as (110, 60, 120, 70).
    // An area cut away entirely stops here.
    CRect r = rect;
    r.offset(size_.left, size_.top);
    r.bound(size_);
    if (r.isEmpty())
        return;
    if (parentView_)
        parentView_->invalidateRect(r);
    else if (frame_ && frame_ != static_cast<CView*>(this))
        frame_->invalidateRect(r);
}

void CViewContainer::invalidate()
{
    if (!visible_)
        return;
    // The bounds are already in the parent's coordinates, so no shift is needed. The dirty flag is
    // left alone here; drawRect clears it.
    if (parentView_)
        parentView_->invalidateRect(size_);
    else if (frame_ && frame_ != static_cast<CView*>(this))
        frame_->invalidateRect(size_);
}

CMouseEventResult CViewContainer::handleMouseDown(CPoint& where, const CButtonState& buttons)
{
    // A new press drops any earlier capture, so moves and releases cannot go to a stale child.
    mouseDownView_ = nullptr;
    const CPoint local = toLocal(where);
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        CView* child = *it;
        if (!child->isVisible() || !child->isMouseEnabled() || !child->hitTest(local, buttons))
            continue;
        // With the right button or a modifier held, the control's listener is asked first. A
        // non-zero answer ends the press there, without a capture and without calling the child.
        if ((buttons & (kRButton | kShift | kControl | kAlt | kApple)) && child->isTypeOf("CControl")) {
            auto* control = static_cast<CControl*>(child);
            if (control->getListener()
                && control->getListener()->controlModifierClicked(control, buttons) != 0)
                return kMouseEventHandled;
        }
        // The handler may change the point it is given, so it gets a copy.
        CPoint p = local;
        const CMouseEventResult result = child->handleMouseDown(p, buttons);
        // The child that handles the press receives the following moves and the release, even when
        // the mouse leaves its area.
        if (result == kMouseEventHandled)
            mouseDownView_ = child;
        // The topmost child that is hit decides alone; those beneath it are not asked even if it
        // declines.
        return result;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::handleMouseUp(CPoint& where, const CButtonState& buttons)
{
    if (!mouseDownView_)
        return kMouseEventNotHandled;
    CView* view = mouseDownView_;
    // Cleared before the call, so code run by the release already finds no capture. The event
    // counts as handled whatever the child answers.
    mouseDownView_ = nullptr;
    CPoint p = toLocal(where);
    view->handleMouseUp(p, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CViewContainer::handleMouseMove(CPoint& where, const CButtonState& buttons)
{
    if (!mouseDownView_)
        return kMouseEventNotHandled;
    CPoint p = toLocal(where);
    if (mouseDownView_->handleMouseMove(p, buttons) == kMouseEventHandled)
        return kMouseEventHandled;
    // A child that stops handling moves loses the capture, so it will not get the release either.
    mouseDownView_ = nullptr;
    return kMouseEventNotHandled;
}

bool CViewContainer::handleWheelAxis(
    const CPoint& where, CMouseWheelAxis axis, float distance, const CButtonState& buttons)
{
    // Only a direct child is sought; if that is a container, it repeats the search in its own
    // coordinates.
    CView* child = viewAt(where, false);
    if (!child)
        return false;
    return child->handleWheelAxis(toLocal(where), axis, distance, buttons);
}

bool CViewContainer::handleWheel(const CPoint& where, float distance, const CButtonState& buttons)
{
    return handleWheelAxis(where, CMouseWheelAxis::kVertical, distance, buttons);
}

bool CViewContainer::handleDrop(CDragContainer* drag, const CPoint& where)
{
    if (!frame_)
        return false;
    CView* child = viewAt(where, false);
    if (!child)
        return false;
    const CPoint local = toLocal(where);
    // The drop may land on another child than the last move did, and the earlier one must still
    // hear that the drag left.
    if (dragChild_ && dragChild_ != child)
        dragChild_->handleDragLeave(drag, local);
    dragChild_ = child;
    const bool result = child->handleDrop(drag, local);
    // The child also gets a leave after the drop, whatever the result, so it can end any drag
    // display.
    child->handleDragLeave(drag, local);
    dragChild_ = nullptr;
    return result;
}

void CViewContainer::handleDragEnter(CDragContainer* drag, const CPoint& where)
{
    const CPoint local = toLocal(where);
    // A child left over from an earlier drag is told to leave before the new one is looked up.
    if (dragChild_)
        dragChild_->handleDragLeave(drag, local);
    dragChild_ = viewAt(where, false);
    if (dragChild_)
        dragChild_->handleDragEnter(drag, local);
}

void CViewContainer::handleDragLeave(CDragContainer* drag, const CPoint& where)
{
    if (dragChild_)
        dragChild_->handleDragLeave(drag, toLocal(where));
    dragChild_ = nullptr;
}

void CViewContainer::handleDragMove(CDragContainer* drag, const CPoint& where)
{
    const CPoint local = toLocal(where);
    CView* child = viewAt(where, false);
    // Crossing between children sends a leave to the old one and an enter to the new one, but no
    // move. Moves go only to a child the drag was already over.
    if (child != dragChild_) {
        if (dragChild_)
            dragChild_->handleDragLeave(drag, local);
        dragChild_ = child;
        if (child)
            child->handleDragEnter(drag, local);
    } else if (child) {
        child->handleDragMove(drag, local);
    }
}

int32 CViewContainer::handleKeyDown(const VstKeyCode& key)
{
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        const int32 r = (*it)->handleKeyDown(key);
        // The first answer other than -1 ends the search, starting from the topmost child.
        if (r != -1)
            return r;
    }
    return -1;
}

int32 CViewContainer::handleKeyUp(const VstKeyCode& key)
{
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        const int32 r = (*it)->handleKeyUp(key);
        if (r != -1)
            return r;
    }
    return -1;
}

void CViewContainer::setBounds(const CRect& rect, bool invalidate)
{
    if (rect == size_)
        return;
    const int32 dx = rect.width() - size_.width();
    const int32 dy = rect.height() - size_.height();
    CView::setBounds(rect, invalidate);
    if (dx != 0 || dy != 0) {
        const int32 n = childCount();
        int32 i = 0;
        for (CView* child : children_) {
            CRect s = child->bounds();
            CRect a = child->hitArea();
            const int32 flags = child->getAutosizeFlags();
            // Columns share the change in width equally. With dx 30 and three children the step is
            // 10: the first grows by 10, the second moves by 10 and grows by 10, and the third
            // moves by 20 and grows by 10. The division drops any remainder, and list order must
            // match left to right.
            if (autosizeFlags_ & kAutosizeColumn) {
                s.left += (dx / n) * i;
                s.right += (dx / n) * (i + 1);
                a.left += (dx / n) * i;
                a.right += (dx / n) * (i + 1);
            } else if (dx != 0 && (flags & kAutosizeRight)) {
                // The right edge follows the container. With dx 20, a child from 10 to 50 moves to
                // 30 to 70, but if it is also tied to the left it stretches to 10 to 70.
                s.right += dx;
                a.right += dx;
                if (!(flags & kAutosizeLeft)) {
                    s.left += dx;
                    a.left += dx;
                }
            }
            // Tested apart from the width, so a container may lay out columns and rows at once.
            if (autosizeFlags_ & kAutosizeRow) {
                s.top += (dy / n) * i;
                s.bottom += (dy / n) * (i + 1);
                a.top += (dy / n) * i;
                a.bottom += (dy / n) * (i + 1);
            } else if (dy != 0 && (flags & kAutosizeBottom)) {
                s.bottom += dy;
                a.bottom += dy;
                if (!(flags & kAutosizeTop)) {
                    s.top += dy;
                    a.top += dy;
                }
            }
            if (!(s == child->bounds())) {
                // Setting the bounds of a nested container resizes its children in turn. The hit
                // area is set separately because setBounds does not touch it.
                child->setBounds(s, true);
                child->setHitArea(a);
            }
            ++i;
        }
    }
    parentSizeChanged();
    if (useOffscreen_ && offscreen_) {
        // A surface has a fixed size, so it is replaced by one that fits the new bounds.
        offscreen_->release();
        offscreen_ = new COffscreenContext(frame_, size_.width(), size_.height(), kBlackCColor);
    }
}

void CViewContainer::parentSizeChanged()
{
    for (CView* child : children_)
        child->parentSizeChanged();
}

CPoint& CViewContainer::frameToLocal(CPoint& point) const
{
    // Each level takes off its own position. For a container at (10, 20) inside a frame at (100,
    // 50), the frame point (115, 75) becomes (5, 5). The method localToFrame adds the same amounts
    // back.
    point.offset(-size_.left, -size_.top);
    if (parentView_ && parentView_->isTypeOf("CViewContainer"))
        return parentView_->frameToLocal(point);
    return point;
}

CPoint& CViewContainer::localToFrame(CPoint& point) const
{
    point.offset(size_.left, size_.top);
    if (parentView_ && parentView_->isTypeOf("CViewContainer"))
        return parentView_->localToFrame(point);
    return point;
}

void CViewContainer::loseFocus()
{
    for (CView* child : children_)
        child->loseFocus();
}

void CViewContainer::takeFocus()
{
    for (CView* child : children_)
        child->takeFocus();
}

bool CViewContainer::onDetach(CView* parent)
{
    if (!attached_)
        return false;
    // The surface was made for the frame being left, so it is dropped; attaching or drawing makes
    // another.
    if (offscreen_) {
        offscreen_->release();
        offscreen_ = nullptr;
    }
    frame_ = nullptr;
    for (CView* child : children_)
        child->onDetach(this);
    return CView::onDetach(parent);
}

bool CViewContainer::onAttach(CView* parent)
{
    if (attached_)
        return false;
    // Set before the loop, because each child reads its frame from this container while it is
    // being attached.
    frame_ = parent ? parent->getFrame() : nullptr;
    if (useOffscreen_ && !offscreen_)
        offscreen_ = new COffscreenContext(frame_, size_.width(), size_.height(), kBlackCColor);
    for (CView* child : children_)
        child->onAttach(this);
    return CView::onAttach(parent);
}

bool CViewContainer::isTypeOf(const char8* name) const
{
    return std::strcmp(name, "CViewContainer") == 0 || CView::isTypeOf(name);
}

CView* CViewContainer::newCopy() const
{
    return new CViewContainer(*this);
}

bool CViewContainer::insertChildBefore(CView* view, CView* before)
{
    if (!view || view->isAttached())
        return false;
    view->retain();
    if (children_.empty()) {
        children_.push_back(view);
    } else {
        auto it = std::find(children_.begin(), children_.end(), before);
        if (it == children_.end())
            it = std::prev(children_.end());
        children_.insert(it, view);
    }
    // In a container that is not attached yet, the view is just stored, and onAttach attaches it
    // later.
    if (attached_) {
        view->onAttach(this);
        view->invalidate();
    }
    return true;
}

bool CViewContainer::addChildWithArea(CView* view, const CRect& hitArea, bool mouseEnabled)
{
    if (!addChild(view))
        return false;
    view->setMouseEnabled(mouseEnabled);
    view->setHitArea(hitArea);
    return true;
}

bool CViewContainer::addChild(CView* view)
{
    // A view already in a tree is refused, so it cannot end up with two parents.
    if (!view || view->isAttached())
        return false;
    view->retain();
    children_.push_back(view);
    if (attached_) {
        // Attaching comes first, since a plain view's repaint request is ignored until it is
        // attached.
        view->onAttach(this);
        view->invalidate();
    }
    return true;
}

bool CViewContainer::detachChild(CView* view, bool forget)
{
    auto it = std::find(children_.begin(), children_.end(), view);
    if (it == children_.end())
        return false;
    // Must run while the view is still attached, or the area it covered would not be repainted.
    view->invalidate();
    // Lets the frame drop its focus and mouse pointers to this view before the view can be
    // destroyed.
    if (frame_)
        frame_->onViewRemoved(view);
    if (attached_)
        view->onDetach(this);
    // Routing must never reach a view that has left the tree.
    if (mouseDownView_ == view)
        mouseDownView_ = nullptr;
    if (dragChild_ == view)
        dragChild_ = nullptr;
    children_.erase(it);
    // The extra release gives up the creator's reference too, so a caller without another
    // reference must not use the view afterwards. The second release returns the one taken when
    // the view was added.
    if (forget)
        view->release();
    view->release();
    return true;
}

bool CViewContainer::detachAllChildren(bool forget)
{
    // Taking the front child each time stays valid while the list shrinks, which a running
    // iterator would not.
    while (!children_.empty())
        CViewContainer::detachChild(children_.front(), forget);
    return true;
}

bool CViewContainer::isChild(CView* view) const
{
    return std::find(children_.begin(), children_.end(), view) != children_.end();
}

CView* CViewContainer::childAt(int32 index) const
{
    if (index < 0)
        return nullptr;
    // Counts the index down along the list; an index past the end gives null.
    for (CView* child : children_)
        if (index-- == 0)
            return child;
    return nullptr;
}

CView* CViewContainer::viewAt(const CPoint& where, bool deep) const
{
    if (!frame_ || !visible_)
        return nullptr;
    const CPoint local = toLocal(where);
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        CView* child = *it;
        // Reads the hit area directly, so an overridden hitTest has no say here.
        if (!child->isVisible() || !child->hitArea().pointInside(local))
            continue;
        // A deep search returns the nested container's answer even when that is null, so a
        // container hit between its children is not itself returned.
        if (deep && child->isTypeOf("CViewContainer"))
            return static_cast<CViewContainer*>(child)->viewAt(local, deep);
        return child;
    }
    return nullptr;
}

CViewContainer* CViewContainer::containerAt(const CPoint& where, bool deep)
{
    if (!frame_)
        return nullptr;
    if (!deep)
        return this;
    const CPoint local = toLocal(where);
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        CView* child = *it;
        if (child->isVisible() && child->isTypeOf("CViewContainer") && child->hitArea().pointInside(local))
            return static_cast<CViewContainer*>(child)->containerAt(local, deep);
    }
    // With no nested container under the point, this one is the innermost and is the answer.
    return this;
}

void CViewContainer::setBackgroundColor(CColor color)
{
    backgroundColor_ = color;
    setDirty(true);
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& rect)
{
    if (background_) {
        CRect oldClip;
        context->getClipRect(oldClip);
        // The clip is narrowed to the area being redrawn and then restored, so the bitmap can be
        // drawn at its full size without covering more.
        CRect clip = rect;
        clip.bound(oldClip);
        context->setClipRect(clip);
        const CRect all(0, 0, background_->getWidth(), background_->getHeight());
        if (transparent_)
            background_->drawTransparent(context, all, backgroundOffset_);
        else
            background_->draw(context, all, backgroundOffset_);
        context->setClipRect(oldClip);
    } else if (!(transparent_ && backgroundColor_.alpha == 255)) {
        context->setFillColor(backgroundColor_);
        context->setFrameColor(backgroundColor_);
        // The whole area is requested and the clip set by drawRect limits it. Pen and brush share
        // one colour, so the outline does not stand out.
        context->drawRect(CRect(0, 0, size_.width(), size_.height()), kDrawFilledAndStroked);
    }
}

void CViewContainer::setUseOffscreen(bool state)
{
    useOffscreen_ = state;
    // Switching off frees the surface at once, while switching on waits for the next attach or
    // draw to create it.
    if (!state && offscreen_) {
        offscreen_->release();
        offscreen_ = nullptr;
    }
}

bool CViewContainer::advanceFocusFrom(CView* oldFocus, bool reverse)
{
    std::vector<CView*> order(children_.begin(), children_.end());
    if (reverse)
        std::reverse(order.begin(), order.end());
    // The search starts after the old focus view, or at the beginning if there is none or it is
    // not a direct child. With the second of three children focused, forward starts at the third
    // and reverse at the first.
    auto it = order.begin();
    if (oldFocus) {
        auto at = std::find(order.begin(), order.end(), oldFocus);
        if (at != order.end())
            it = std::next(at);
    }
    for (; it != order.end(); ++it) {
        CView* child = *it;
        if (child->wantsFocus()) {
            // The frame records the new focus view, and the old one loses focus, before the child
            // takes it.
            if (frame_)
                frame_->setFocusView(child);
            child->takeFocus();
            return true;
        }
        // A nested container is searched from its own start, or from its end in reverse, before
        // the walk goes on.
        if (child->isTypeOf("CViewContainer")
            && static_cast<CViewContainer*>(child)->advanceFocusFrom(nullptr, reverse))
            return true;
    }
    // There is no wrapping round; false tells the caller that no view after the old one wants
    // focus.
    return false;
}

bool CViewContainer::advanceFocus(CView* oldFocus, bool reverse)
{
    return advanceFocusFrom(oldFocus, reverse);
}

bool CViewContainer::invalidateDirtyChildren()
{
    if (!visible_)
        return true;
    // Checks the container's own flag, not isDirty(), which also counts children. If it is set,
    // the whole area is reported and the children need no reports of their own.
    if (dirty_) {
        if (parentView_)
            parentView_->invalidateRect(size_);
        else if (frame_)
            frame_->invalidateRect(size_);
        return true;
    }
    const std::vector<CView*> children(children_.begin(), children_.end());
    for (CView* child : children) {
        if (!child->isDirty() || !child->isVisible())
            continue;
        // Nested containers are entered, so that only their dirty parts are reported rather than
        // their full area.
        if (child->isTypeOf("CViewContainer"))
            static_cast<CViewContainer*>(child)->invalidateDirtyChildren();
        else
            child->invalidate();
    }
    return true;
}

CRect& CViewContainer::getVisibleRect(CRect& rect) const
{
    // Shifts the rectangle to the parent's coordinates, cuts it at each level up to the frame and
    // shifts it back. For bounds (100, 50, 300, 150) in a frame of (0, 0, 250, 200), the local
    // area (0, 0, 200, 100) comes back as (0, 0, 150, 100).
    rect.offset(size_.left, size_.top);
    rect.bound(size_);
    if (!isTypeOf("CFrame")) {
        if (parentView_ && parentView_->isTypeOf("CViewContainer"))
            static_cast<CViewContainer*>(parentView_)->getVisibleRect(rect);
        else if (frame_)
            frame_->getVisibleRect(rect);
    }
    rect.offset(-size_.left, -size_.top);
    return rect;
}

bool CViewContainer::needsDraw(CView* child, const CRect& rect) const
{
    // Both rectangles are in this container's coordinates, so they can be compared without a
    // shift.
    return child->touchesRect(rect) && child->isVisible();
}

bool CViewContainer::hitTestChildren(const CPoint& where, const CButtonState& buttons)
{
    const CPoint local = toLocal(where);
    // One child that accepts the mouse and is hit is enough for true.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if ((*it)->isMouseEnabled() && (*it)->hitTest(local, buttons))
            return true;
    return false;
}

} // namespace Kolvarden
