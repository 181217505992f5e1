#include "sdk/gui/CFrame.h"

#include <cstring>
#include <ctime>

#include "sdk/gui/CDrawContext.h"
#include "sdk/gui/CDropTarget.h"
#include "sdk/gui/FramePlatform.h"
#include "sdk/gui/GDIPlusGlobals.h"
#include "sdk/gui/VSTGUIEditorInterface.h"

namespace Kolvarden {

const char8* const kMsgNewFocusView = "kMsgNewFocusView";
const char8* const kMsgOldFocusView = "kMsgOldFocusView";

namespace {
bool gFocusChanging = false;

void tellAncestors(CView* view, const char8* message)
{
    for (CView* p = view->getParentView(); p && !p->isTypeOf("CFrame"); p = p->getParentView())
        p->handleMessage(view, message);
}

constexpr uint8 kTabKey = 2;
constexpr uint8 kShiftModifier = 1;
} // namespace

CFrame::CFrame(const CRect& size, VSTGUIEditorInterface* editor)
    : CViewContainer(size, nullptr, nullptr)
    , editor_(editor)
{
    frame_ = this;
    attached_ = true;
    GDIPlusGlobals::acquire();
}

CFrame::CFrame(const CRect& size, void* parentWindow, VSTGUIEditorInterface* editor, FramePlatform* platform)
    : CFrame(size, editor)
{
    parentWindow_ = parentWindow;
    if (!parentWindow_)
        return;
    window_ = (platform ? *platform : FramePlatform::current()).createWindow(*this, parentWindow_);
    if (window_)
        enableDropTarget(true);
}

CFrame::CFrame(const CFrame& other)
    : CViewContainer(other)
    , editor_(other.editor_)
    , mouseObserver_(other.mouseObserver_)
    , parentWindow_(other.parentWindow_)
    , openFlag_(other.openFlag_)
    , mouseTracking_(other.mouseTracking_)
    , defaultCursor_(other.defaultCursor_)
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
    CFrame::detachAllChildren(true);
    frame_ = nullptr;
    window_.reset();
    GDIPlusGlobals::release();
}

void CFrame::draw(CDrawContext* context)
{
    drawRect(context, size_);
}

void CFrame::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (context)
        context->retain();
    else if (!(context = createDrawContext()))
        return;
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
    if (window_) {
        window_->invalidate(rect);
        return;
    }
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

CMouseEventResult CFrame::handleMouseDown(CPoint& where, const CButtonState& buttons)
{
    mouseDownView_ = nullptr;
    if (focusView_)
        setFocusView(nullptr);
    if (mouseOverView_) {
        CPoint p = where;
        CView* view = mouseOverView_;
        view->handleMouseLeave(p, buttons);
        if (mouseObserver_)
            mouseObserver_->onMouseExited(view, this);
        mouseOverView_ = nullptr;
    }
    if (mouseObserver_)
        mouseObserver_->onMouseDown(this, where);
    if (modalView_) {
        CPoint p = where;
        if (modalView_->hitTest(p, buttons)
            && modalView_->handleMouseDown(p, buttons) == kMouseEventHandled) {
            mouseDownView_ = modalView_;
            return kMouseEventHandled;
        }
        return kMouseEventNotHandled;
    }
    return CViewContainer::handleMouseDown(where, buttons);
}

CMouseEventResult CFrame::handleMouseMove(CPoint& where, const CButtonState& buttons)
{
    if (!mouseTracking_) {
        mouseTracking_ = true;
        if (window_)
            window_->requestLeaveNotification();
    }
    if (mouseObserver_)
        mouseObserver_->onMouseMoved(this, where);
    if (modalView_) {
        CPoint p = where;
        return modalView_->handleMouseMove(p, buttons);
    }
    const CMouseEventResult routed = CViewContainer::handleMouseMove(where, buttons);
    if (routed != kMouseEventNotHandled)
        return routed;
    CView* view = viewAt(where, true);
    if (view != mouseOverView_) {
        if (CView* old = mouseOverView_) {
            CPoint p = where;
            old->frameToLocal(p);
            old->handleMouseLeave(p, buttons);
            if (mouseObserver_)
                mouseObserver_->onMouseExited(old, this);
        }
        mouseOverView_ = view;
        if (view) {
            CPoint p = where;
            view->frameToLocal(p);
            view->handleMouseEnter(p, buttons);
            if (mouseObserver_)
                mouseObserver_->onMouseEntered(view, this);
        }
        return kMouseEventHandled;
    }
    if (!view)
        return kMouseEventNotHandled;
    CPoint p = where;
    view->frameToLocal(p);
    return view->handleMouseMove(p, 0);
}

CMouseEventResult CFrame::handleMouseLeave(CPoint& where, const CButtonState& buttons)
{
    if (CView* view = mouseOverView_) {
        CPoint p = where;
        view->frameToLocal(p);
        view->handleMouseLeave(p, buttons);
        if (mouseObserver_)
            mouseObserver_->onMouseExited(view, this);
    }
    mouseOverView_ = nullptr;
    mouseTracking_ = false;
    return kMouseEventHandled;
}

bool CFrame::handleWheelAxis(
    const CPoint& where, CMouseWheelAxis axis, float distance, const CButtonState& buttons)
{
    if (mouseDownView_)
        return false;
    CView* view = modalView_ ? modalView_ : viewAt(where, false);
    return view ? view->handleWheelAxis(where, axis, distance, buttons) : false;
}

bool CFrame::handleWheel(const CPoint& where, float distance, const CButtonState& buttons)
{
    return handleWheelAxis(where, CMouseWheelAxis::kVertical, distance, buttons);
}

int32 CFrame::handleKeyDown(const VstKeyCode& key)
{
    int32 result = -1;
    if (focusView_)
        result = focusView_->handleKeyDown(key);
    if (result == -1 && modalView_)
        result = modalView_->handleKeyDown(key);
    if (result == -1 && key.virt == kTabKey)
        return advanceFocus(focusView_, (key.modifier & kShiftModifier) != 0) ? 1 : -1;
    return result;
}

int32 CFrame::handleKeyUp(const VstKeyCode& key)
{
    int32 result = -1;
    if (focusView_)
        result = focusView_->handleKeyUp(key);
    if (result == -1 && modalView_)
        result = modalView_->handleKeyUp(key);
    return result;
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
    if (view == modalView_)
        modalView_ = nullptr;
    return CViewContainer::detachChild(view, forget);
}

bool CFrame::detachAllChildren(bool forget)
{
    modalView_ = nullptr;
    focusView_ = nullptr;
    mouseOverView_ = nullptr;
    return CViewContainer::detachAllChildren(forget);
}

bool CFrame::advanceFocus(CView* oldFocus, bool reverse)
{
    if (modalView_) {
        if (modalView_->isTypeOf("CViewContainer"))
            return static_cast<CViewContainer*>(modalView_)->advanceFocus(oldFocus, reverse);
        if (oldFocus == modalView_)
            return false;
        setFocusView(modalView_);
        return true;
    }
    if (!oldFocus)
        oldFocus = focusView_;
    if (!oldFocus)
        return advanceFocusFrom(nullptr, reverse);
    if (oldFocus->getParentView() == this) {
        if (advanceFocusFrom(oldFocus, reverse))
            return true;
        setFocusView(nullptr);
        return false;
    }
    CView* from = oldFocus;
    for (CView* parent = from->getParentView();
         parent && parent != this && parent->isTypeOf("CViewContainer"); parent = parent->getParentView()) {
        if (static_cast<CViewContainer*>(parent)->advanceFocus(from, reverse))
            return true;
        from = parent;
    }
    return advanceFocusFrom(oldFocus, reverse);
}

void CFrame::idle()
{
    if (!openFlag_)
        return;
    invalidateDirtyChildren();
    // Paint now rather than when the host next polls the window: one tick, one paint.
    if (window_)
        window_->processEvents();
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

bool CFrame::getPosition(int32& x, int32& y) const
{
    CPoint p;
    if (!openFlag_ || !window_ || !window_->outerPosition(p))
        return false;
    x = p.x;
    y = p.y;
    return true;
}

bool CFrame::resizeWindow(int32 width, int32 height)
{
    if (!openFlag_ || (width == size_.width() && height == size_.height()))
        return false;
    // The host resizes its own windows when the editor view asks it (resizeView); only the
    // frame's window follows here.
    if (window_)
        window_->resize(width, height);
    setBounds(CRect(size_.left, size_.top, size_.left + width, size_.top + height), true);
    return true;
}

bool CFrame::getSize(CRect* rect) const
{
    return rect ? getSize(*rect) : false;
}

bool CFrame::getSize(CRect& rect) const
{
    return openFlag_ && window_ && window_->parentRect(rect);
}

bool CFrame::setModalView(CView* view)
{
    if (view) {
        if (modalView_ || view->isAttached())
            return false;
        modalView_ = view;
        return addChild(view);
    }
    if (modalView_) {
        CView* old = modalView_;
        modalView_ = nullptr;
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
    return where = window_ ? window_->pointerPosition() : CPoint {};
}

CButtonState CFrame::getMouseButtons() const
{
    return window_ ? window_->pointerButtons() : 0;
}

void CFrame::setCursor(int32 type)
{
    if (!window_)
        return;
    if (!defaultCursor_)
        defaultCursor_ = window_->cursor();
    static constexpr CursorShape kShapes[] = { CursorShape::kArrow, CursorShape::kWait, CursorShape::kSizeWE,
        CursorShape::kSizeNS, CursorShape::kSizeAll, CursorShape::kSizeNESW, CursorShape::kSizeNWSE,
        CursorShape::kArrow, CursorShape::kNo, CursorShape::kHand };
    if (type >= 1 && type <= 9 && type != 7)
        window_->setCursor(kShapes[type]);
    else
        window_->setCursor(*defaultCursor_);
}

void CFrame::setFocusView(CView* view)
{
    if (view == focusView_ || gFocusChanging)
        return;
    gFocusChanging = true;
    CView* old = focusView_;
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
    if (!dropTargetEnabled_ && !enable)
        return true;
    if (!window_)
        return false;
    if (dropTarget_) {
        window_->setDropTarget(nullptr);
        dropTarget_.reset();
    }
    if (enable) {
        dropTarget_ = std::make_unique<CDropTarget>(this);
        if (!window_->setDropTarget(dropTarget_.get()))
            dropTarget_.reset();
    }
    dropTargetEnabled_ = enable && dropTarget_;
    return true;
}

void CFrame::markDirtyInRect(const CRect& rect)
{
    for (CView* child : children_)
        if (child->bounds().rectOverlap(rect))
            child->setDirty(true);
}

void* CFrame::getWindowHandle() const
{
    return window_ ? window_->handle() : nullptr;
}

CDrawContext* CFrame::createDrawContext()
{
    return window_ ? new CDrawContext(this, nullptr, window_.get()) : nullptr;
}

void CFrame::windowDestroyed()
{
    setOpen(false);
    parentWindow_ = nullptr;
}

CRect CFrame::takeInvalidRect()
{
    const CRect r = invalid_;
    invalid_ = CRect();
    return r;
}

} // namespace Kolvarden
