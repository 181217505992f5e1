#pragma once
// The root view of an editor. This is its window-independent part: the view-tree state
// (modal, focus and mouse-over views), idle redraw, edit forwarding to the editor, and
// invalidation collected as a region that the window back-end paints. A frame without a
// window answers its window queries as the platform does for a frame whose window could not
// be made. [main-thread]

#include "sdk/gui/CViewContainer.h"

namespace Kolvarden {

class VSTGUIEditorInterface;

// Sent to the ancestors of a view that gains or loses the focus; compare by address.
extern const char8* const kMsgNewFocusView;
extern const char8* const kMsgOldFocusView;

class CFrame : public CViewContainer {
public:
    // Attached from the start, its own frame. The editor is not owned.
    CFrame(const CRect& size, VSTGUIEditorInterface* editor);
    CFrame(const CFrame& other);
    ~CFrame() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // Adds the rectangle to the region waiting to be painted, while visible.
    void invalidateRect(const CRect& rect) override;
    void invalidate() override;
    VSTGUIEditorInterface* editor() const override { return editor_; }
    bool isTypeOf(const char8* name) const override;
    CView* newCopy() const override;
    bool detachChild(CView* view, bool forget = true) override;
    bool detachAllChildren(bool forget = true) override;

    virtual bool getOpenFlag() const { return openFlag_; }
    // invalidateDirtyChildren while open; the editor calls it on every timer tick.
    virtual void idle();
    virtual void editorIdle();
    // Milliseconds of a monotonic clock, wrapping at 2^32.
    virtual uint32 getTicks() const;
    virtual int32 getKnobMode() const;
    virtual bool setPosition(int32 x, int32 y);
    virtual bool getPosition(int32& x, int32& y) const;
    virtual bool resizeWindow(int32 width, int32 height);
    virtual bool getSize(CRect* rect) const;
    virtual bool getSize(CRect& rect) const;
    virtual bool setModalView(CView* view);
    virtual CView* getModalView() const { return modalView_; }
    virtual void beginEdit(int32 tag);
    virtual void endEdit(int32 tag);
    virtual CPoint& getMouseLocation(CPoint& where) const;
    virtual CButtonState getMouseButtons() const;
    virtual void setCursor(int32 type);
    virtual void setFocusView(CView* view);
    virtual CView* getFocusView() const { return focusView_; }
    virtual void onViewRemoved(CView* view);
    virtual bool enableDropTarget(bool enable);
    virtual bool isDropTargetEnabled() const { return false; }
    virtual void setOpen(bool state) { openFlag_ = state; }
    virtual bool isOpen() const { return openFlag_; }
    // Marks every direct child whose size touches rect (edges included) dirty.
    virtual void markDirtyInRect(const CRect& rect);
    virtual void* getMouseObserver() const { return nullptr; }
    virtual void setMouseObserver(void* observer) { (void)observer; }

    // The bounding box of everything invalidated since the last takeInvalidRect; empty when
    // nothing is waiting.
    CRect takeInvalidRect();

protected:
    VSTGUIEditorInterface* editor_;
    CView* modalView_ = nullptr;
    CView* focusView_ = nullptr;
    CView* mouseOverView_ = nullptr;
    bool openFlag_ = true;
    CRect invalid_;
};

} // namespace Kolvarden
