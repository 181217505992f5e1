/*
 * Forms the root of the view tree and links it to the editor. Areas that need repainting are
 * merged into one rectangle, which takeInvalidRect hands out and resets. The frame also tracks the
 * focus view, the view under the mouse and a single modal view, and clears those pointers when
 * views leave. Edit and idle notices pass through to the editor if there is one, while the
 * position, mouse and cursor calls give fixed answers or do nothing.
 */
#include "sdk/gui/CFrame.h"

#include <cstring>
#include <ctime>

#include "sdk/gui/CDrawContext.h"
#include "sdk/gui/GDIPlusGlobals.h"
#include "sdk/gui/VSTGUIEditorInterface.h"

namespace Kolvarden {

const char8* const kMsgNewFocusView = "kMsgNewFocusView";
const char8* const kMsgOldFocusView = "kMsgOldFocusView";

namespace {
bool gFocusChanging = false;

void tellAncestors(CView* view, const char8* message)
{
    // The walk starts at the parent and stops below the frame, so neither the view itself nor the
    // frame gets the message.
    for (CView* p = view->getParentView(); p && !p->isTypeOf("CFrame"); p = p->getParentView())
        p->handleMessage(view, message);
}
} // namespace

CFrame::CFrame(const CRect& size, VSTGUIEditorInterface* editor)
    : CViewContainer(size, nullptr, nullptr)
    , editor_(editor)
{
    // A frame is its own frame and counts as attached from the start, so children added later are
    // attached at once.
    frame_ = this;
    attached_ = true;
    GDIPlusGlobals::acquire();
}

CFrame::CFrame(const CFrame& other)
    : CViewContainer(other)
    , editor_(other.editor_)
    , openFlag_(other.openFlag_)
{
    frame_ = this;
    attached_ = true;
    GDIPlusGlobals::acquire();
}

CFrame::~CFrame()
{
    if (modalView_)
        setModalView(nullptr);
    setCursor(0);
    enableDropTarget(false);
    // Children leave while frame_ is still set, because detaching reports each one through it. The
    // base destructor then finds an empty list.
    CFrame::detachAllChildren(true);
    frame_ = nullptr;
    GDIPlusGlobals::release();
}

void CFrame::draw(CDrawContext* context)
{
    drawRect(context, size_);
}

void CFrame::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!context)
        return;
    // Keeps the context alive while view code runs, whatever that code releases.
    context->retain();
    CRect oldClip;
    context->getClipRect(oldClip);
    CRect clip = updateRect;
    clip.bound(oldClip);
    context->setClipRect(clip);
    if (updateRect.width() > 0 && updateRect.height() > 0)
        CViewContainer::drawRect(context, updateRect);
    context->setClipRect(oldClip);
    context->release();
}

void CFrame::invalidateRect(const CRect& rect)
{
    if (!visible_ || rect.isEmpty())
        return;
    // The result is the smallest rectangle around both areas: (0, 0, 10, 10) and (50, 50, 60, 60)
    // become (0, 0, 60, 60), so the space between is repainted too.
    if (invalid_.isEmpty()) {
        invalid_ = rect;
    } else {
        invalid_.left = std::min(invalid_.left, rect.left);
        invalid_.top = std::min(invalid_.top, rect.top);
        invalid_.right = std::max(invalid_.right, rect.right);
        invalid_.bottom = std::max(invalid_.bottom, rect.bottom);
    }
}

void CFrame::invalidate()
{
    invalidateRect(size_);
    setDirty(false);
}

bool CFrame::isTypeOf(const char8* name) const
{
    return std::strcmp(name, "CFrame") == 0 || CViewContainer::isTypeOf(name);
}

CView* CFrame::newCopy() const
{
    return new CFrame(*this);
}

bool CFrame::detachChild(CView* view, bool forget)
{
    // Only the modal pointer needs clearing here; the base class reports the removal to
    // onViewRemoved, which handles focus and mouse.
    if (view == modalView_)
        modalView_ = nullptr;
    return CViewContainer::detachChild(view, forget);
}

bool CFrame::detachAllChildren(bool forget)
{
    // The base class detaches each child with its own detachChild, not the override above, so the
    // modal pointer has to be cleared here.
    modalView_ = nullptr;
    focusView_ = nullptr;
    mouseOverView_ = nullptr;
    return CViewContainer::detachAllChildren(forget);
}

void CFrame::idle()
{
    if (openFlag_)
        invalidateDirtyChildren();
}

void CFrame::editorIdle()
{
    if (editor_)
        editor_->onIdle();
}

uint32 CFrame::getTicks() const
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Milliseconds in 32 bits wrap after about 49.7 days. Unsigned differences between two
    // readings stay right across one wrap.
    return static_cast<uint32>(
        static_cast<uint64>(ts.tv_sec) * 1000u + static_cast<uint64>(ts.tv_nsec) / 1000000u);
}

int32 CFrame::getKnobMode() const
{
    return editor_ ? editor_->getKnobMode() : 0;
}

bool CFrame::setPosition(int32, int32)
{
    return false;
}

bool CFrame::getPosition(int32&, int32&) const
{
    return false;
}

bool CFrame::resizeWindow(int32 width, int32 height)
{
    // An unopened frame or an unchanged size gives false. Otherwise the top left corner stays and
    // the right and bottom edges move.
    if (!openFlag_ || (width == size_.width() && height == size_.height()))
        return false;
    setBounds(CRect(size_.left, size_.top, size_.left + width, size_.top + height), true);
    return true;
}

bool CFrame::getSize(CRect* rect) const
{
    return rect ? getSize(*rect) : false;
}

bool CFrame::getSize(CRect&) const
{
    return false;
}

bool CFrame::setModalView(CView* view)
{
    if (view) {
        // Only one modal view can be set at a time, and it must not already sit in a tree. It is
        // then added like any other child.
        if (modalView_ || view->isAttached())
            return false;
        modalView_ = view;
        return addChild(view);
    }
    if (modalView_) {
        CView* old = modalView_;
        modalView_ = nullptr;
        // Gives back only the reference the child list took, so the one the caller held when
        // setting the view stays valid.
        CViewContainer::detachChild(old, false);
    }
    return true;
}

void CFrame::beginEdit(int32 tag)
{
    if (editor_)
        editor_->beginEdit(tag);
}

void CFrame::endEdit(int32 tag)
{
    if (editor_)
        editor_->endEdit(tag);
}

CPoint& CFrame::getMouseLocation(CPoint& where) const
{
    return where = CPoint {};
}

CButtonState CFrame::getMouseButtons() const
{
    return 0;
}

void CFrame::setCursor(int32) { }

void CFrame::setFocusView(CView* view)
{
    // The flag is shared by all frames. It makes a focus change asked for from within loseFocus or
    // a message handler do nothing, instead of recursing.
    if (view == focusView_ || gFocusChanging)
        return;
    gFocusChanging = true;
    CView* old = focusView_;
    // Stored before any callback, so code called below already sees the new focus view. The new
    // view's ancestors are told before the old view loses focus.
    focusView_ = view;
    if (view && view->wantsFocus()) {
        view->setDirty(true);
        tellAncestors(view, kMsgNewFocusView);
    }
    if (old) {
        if (old->wantsFocus())
            tellAncestors(old, kMsgOldFocusView);
        old->loseFocus();
    }
    gFocusChanging = false;
}

void CFrame::onViewRemoved(CView* view)
{
    if (mouseOverView_ == view)
        mouseOverView_ = nullptr;
    if (focusView_ == view)
        focusView_ = nullptr;
}

bool CFrame::enableDropTarget(bool enable)
{
    // A frame without a window has no drop target to register.
    return !enable;
}

void CFrame::markDirtyInRect(const CRect& rect)
{
    for (CView* child : children_)
        if (child->bounds().rectOverlap(rect))
            child->setDirty(true);
}

CRect CFrame::takeInvalidRect()
{
    // The area is handed out once; an empty rectangle means nothing has been invalidated since the
    // last call.
    const CRect r = invalid_;
    invalid_ = CRect();
    return r;
}

} // namespace Kolvarden
