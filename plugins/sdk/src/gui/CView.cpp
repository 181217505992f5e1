/*
 * Supplies the common base of the view tree: bounds, a hit area, state flags, an optional
 * background bitmap and a store of attributes by id. Bounds are in the parent's coordinates, and a
 * repaint request travels upward through the parents. Attaching sets the links to parent and
 * frame, and detaching clears them. The default event handlers decline, so a derived view
 * overrides just what it needs.
 */
#include "sdk/gui/CView.h"

#include <algorithm>
#include <cstring>

#include "sdk/gui/CBitmap.h"
#include "sdk/gui/CDrawContext.h"
#include "sdk/gui/CFrame.h"

namespace Kolvarden {

CView::CView(const CRect& size)
    : size_(size)
    , hitArea_(size)
{
}

// The copy starts outside any tree, with its own reference count and no parent or frame taken
// over. The attributes are copied, while the bitmap is shared.
CView::CView(const CView& other)
    : CBaseObject()
    , size_(other.size_)
    , hitArea_(other.hitArea_)
    , dirty_(other.dirty_)
    , mouseEnabled_(other.mouseEnabled_)
    , transparent_(other.transparent_)
    , wantsFocus_(other.wantsFocus_)
    , visible_(other.visible_)
    , autosizeFlags_(other.autosizeFlags_)
    , background_(other.background_)
    , attributes_(other.attributes_)
{
    // Both views release the bitmap in their destructors, so the copy needs its own reference.
    if (background_)
        background_->retain();
}

CView::~CView()
{
    if (background_)
        background_->release();
}

void CView::draw(CDrawContext* context)
{
    if (background_) {
        if (transparent_)
            background_->drawTransparent(context, size_);
        else
            background_->draw(context, size_);
    }
    // Goes through the virtual setter, so that a control also brings its old value up to date.
    setDirty(false);
}

void CView::drawRect(CDrawContext* context, const CRect& updateRect)
{
    (void)updateRect;
    draw(context);
}

bool CView::touchesRect(const CRect& rect) const
{
    return size_.rectOverlap(rect);
}

bool CView::isDirty() const
{
    return dirty_;
}

void CView::setDirty(bool state)
{
    dirty_ = state;
}

void CView::invalidateRect(const CRect& rect)
{
    if (!attached_ || !visible_)
        return;
    // The parent comes first because a container shifts the rectangle by its own position and
    // clips it before passing it on. The frame is asked directly only when there is no parent.
    if (parentView_)
        parentView_->invalidateRect(rect);
    else if (frame_)
        frame_->invalidateRect(rect);
}

void CView::invalidate()
{
    // Once the area has been reported, the flag is cleared so the next idle pass does not report
    // it again.
    setDirty(false);
    invalidateRect(size_);
}

void CView::setVisible(bool state)
{
    if (state != visible_) {
        visible_ = state;
        setDirty(true);
    }
}

CMouseEventResult CView::handleMouseDown(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::handleMouseUp(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::handleMouseMove(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::handleMouseEnter(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::handleMouseLeave(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

bool CView::hitTest(const CPoint& where, const CButtonState&)
{
    // Tests the hit area rather than the bounds, so the clickable region can differ from the drawn
    // one.
    return hitArea_.pointInside(where);
}

bool CView::handleWheelAxis(
    const CPoint& where, CMouseWheelAxis axis, float distance, const CButtonState& buttons)
{
    // Both axes end in one signed distance: 1.0 on the horizontal axis reaches handleWheel as
    // -1.0.
    return handleWheel(where, axis == CMouseWheelAxis::kHorizontal ? -distance : distance, buttons);
}

bool CView::handleWheel(const CPoint&, float, const CButtonState&)
{
    return false;
}

bool CView::handleDrop(CDragContainer*, const CPoint&)
{
    return false;
}
void CView::handleDragEnter(CDragContainer*, const CPoint&) { }
void CView::handleDragLeave(CDragContainer*, const CPoint&) { }
void CView::handleDragMove(CDragContainer*, const CPoint&) { }

int32 CView::handleKeyDown(const VstKeyCode&)
{
    // -1 means the key was not used, and a container then tries its next child.
    return -1;
}

int32 CView::handleKeyUp(const VstKeyCode&)
{
    return -1;
}

void CView::setBounds(const CRect& rect, bool invalidate)
{
    // The hit area stays as it was; whoever moves a view has to set that as well, as the container
    // does when it resizes.
    size_ = rect;
    if (invalidate)
        setDirty(true);
}

CRect& CView::getVisibleBounds(CRect& out) const
{
    out = size_;
    // The cast relies on the name test, which also accepts derived classes because each override
    // falls back to its base. A view with neither such a parent nor a frame gets an empty
    // rectangle.
    if (parentView_ && parentView_->isTypeOf("CViewContainer"))
        return static_cast<CViewContainer*>(parentView_)->getVisibleRect(out);
    if (frame_)
        return frame_->getVisibleRect(out);
    return out = CRect();
}

CPoint& CView::frameToLocal(CPoint& point) const
{
    if (parentView_ && parentView_->isTypeOf("CViewContainer"))
        return parentView_->frameToLocal(point);
    // Only containers shift a point. A plain view shares its parent's coordinates, so with no
    // container above it the point stays as it is.
    return point;
}

CPoint& CView::localToFrame(CPoint& point) const
{
    if (parentView_ && parentView_->isTypeOf("CViewContainer"))
        return parentView_->localToFrame(point);
    return point;
}

void CView::setBackground(CBitmap* background)
{
    // The new bitmap is retained before the old one is released, so setting the same bitmap again
    // cannot destroy it.
    if (background)
        background->retain();
    if (background_)
        background_->release();
    background_ = background;
    setDirty(true);
}

bool CView::onDetach(CView*)
{
    if (!attached_)
        return false;
    parentView_ = nullptr;
    frame_ = nullptr;
    attached_ = false;
    return true;
}

bool CView::onAttach(CView* parent)
{
    if (attached_)
        return false;
    parentView_ = parent;
    // Read once, at attach time, so the parent must know its frame before it attaches its
    // children.
    frame_ = parent ? parent->getFrame() : nullptr;
    attached_ = true;
    return true;
}

VSTGUIEditorInterface* CView::editor() const
{
    return frame_ ? frame_->editor() : nullptr;
}

bool CView::isTypeOf(const char8* name) const
{
    return std::strcmp(name, "CView") == 0;
}

CView* CView::newCopy() const
{
    return new CView(*this);
}

bool CView::setAttribute(int32 id, int32 size, const void* data)
{
    // Null data is accepted only with size 0, which stores an empty attribute.
    if (size < 0 || (size > 0 && !data))
        return false;
    const auto* bytes = static_cast<const uint8*>(data);
    for (Attribute& a : attributes_) {
        if (a.id == id) {
            // The buffer only grows, but the size is the new data's, so no stale tail is read.
            if (static_cast<size_t>(size) > a.data.size())
                a.data.resize(static_cast<size_t>(size));
            std::copy(bytes, bytes + size, a.data.begin());
            a.size = size;
            return true;
        }
    }
    // The bytes are copied, so the caller's buffer may go away afterwards.
    attributes_.push_back({ id, size, std::vector<uint8>(bytes, bytes + size) });
    return true;
}

bool CView::getAttributeSize(int32 id, int32& size) const
{
    for (const Attribute& a : attributes_) {
        if (a.id == id) {
            size = a.size;
            return true;
        }
    }
    return false;
}

bool CView::getAttribute(int32 id, int32 capacity, void* data, int32& size) const
{
    for (const Attribute& a : attributes_) {
        if (a.id == id) {
            // The size is set even when the copy fails: for 8 stored bytes and a capacity of 4,
            // the call returns false with size 8, and the caller can retry with a larger buffer.
            size = a.size;
            if (capacity < a.size || (a.size > 0 && !data))
                return false;
            std::memcpy(data, a.data.data(), static_cast<size_t>(a.size));
            return true;
        }
    }
    return false;
}

} // namespace Kolvarden
