#pragma once
// The root view of an editor and the only toolkit object with a native window: a child
// window inside the host's window (FramePlatform), whose paints, pointer input and drops
// become calls on the view tree. Keys come from the editor view, not from the window. A frame
// made without a parent window has no window and answers its window queries as a frame whose
// window could not be made; its invalidations collect in takeInvalidRect. [main-thread]

#include <memory>
#include <optional>

#include "sdk/gui/CViewContainer.h"
#include "sdk/gui/FrameWindow.h"

namespace Kolvarden {

class CDropTarget;
class FrameInput;
class FramePlatform;
class VSTGUIEditorInterface;

// Sent to the ancestors of a view that gains or loses the focus; compare by address.
extern const char8* const kMsgNewFocusView;
extern const char8* const kMsgOldFocusView;

// Told of the mouse traffic of a frame; not owned by it.
class CMouseObserver {
public:
    virtual ~CMouseObserver() = default;
    virtual void onMouseEntered(CView* view, CFrame* frame) = 0;
    virtual void onMouseExited(CView* view, CFrame* frame) = 0;
    virtual void onMouseMoved(CFrame* frame, const CPoint& where) = 0;
    virtual void onMouseDown(CFrame* frame, const CPoint& where) = 0;
};

class CFrame : public CViewContainer {
public:
    // A frame without a window. The editor is not owned.
    CFrame(const CRect& size, VSTGUIEditorInterface* editor);
    // A frame with a window inside parentWindow (for X11 the host window's id), made by
    // `platform` (null: FramePlatform::current()). Without a parent window, or when the window
    // cannot be made, the frame has none.
    CFrame(const CRect& size, void* parentWindow, VSTGUIEditorInterface* editor,
        FramePlatform* platform = nullptr);
    // Takes the frame fields as they are; the copy has no window of its own.
    CFrame(const CFrame& other);
    ~CFrame() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // While visible: a paint of rect is requested from the window (or collected without one).
    void invalidateRect(const CRect& rect) override;
    void invalidate() override;
    CMouseEventResult handleMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult handleMouseMove(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult handleMouseLeave(CPoint& where, const CButtonState& buttons) override;
    bool handleWheelAxis(
        const CPoint& where, CMouseWheelAxis axis, float distance, const CButtonState& buttons) override;
    bool handleWheel(const CPoint& where, float distance, const CButtonState& buttons) override;
    int32 handleKeyDown(const VstKeyCode& key) override;
    int32 handleKeyUp(const VstKeyCode& key) override;
    VSTGUIEditorInterface* editor() const override { return editor_; }
    bool isTypeOf(const char8* name) const override;
    CView* newCopy() const override;
    bool detachChild(CView* view, bool forget = true) override;
    bool detachAllChildren(bool forget = true) override;
    bool advanceFocus(CView* oldFocus, bool reverse) override;

    virtual bool getOpenFlag() const { return openFlag_; }
    // invalidateDirtyChildren while open; the editor calls it on every timer tick.
    virtual void idle();
    virtual void editorIdle();
    // Milliseconds of a monotonic clock, wrapping at 2^32.
    virtual uint32 getTicks() const;
    virtual int32 getKnobMode() const;
    // The frame never moves its window: false.
    virtual bool setPosition(int32 x, int32 y);
    virtual bool getPosition(int32& x, int32& y) const;
    // False when closed or for the current size; else the window and the bounds take the size.
    virtual bool resizeWindow(int32 width, int32 height);
    virtual bool getSize(CRect* rect) const;
    virtual bool getSize(CRect& rect) const;
    virtual bool setModalView(CView* view);
    virtual CView* getModalView() const { return modalView_; }
    virtual void beginEdit(int32 tag);
    virtual void endEdit(int32 tag);
    // The pointer in frame coordinates ((0, 0) without a window).
    virtual CPoint& getMouseLocation(CPoint& where) const;
    virtual CButtonState getMouseButtons() const;
    // 1 wait, 2 size west-east, 3 size north-south, 4 size all, 5 size NE-SW, 6 size NW-SE,
    // 8 no, 9 hand; 0, 7 and anything else the cursor shown before the first call.
    virtual void setCursor(int32 type);
    virtual void setFocusView(CView* view);
    virtual CView* getFocusView() const { return focusView_; }
    virtual void onViewRemoved(CView* view);
    virtual bool enableDropTarget(bool enable);
    virtual bool isDropTargetEnabled() const { return dropTargetEnabled_; }
    virtual void setOpen(bool state) { openFlag_ = state; }
    virtual bool isOpen() const { return openFlag_; }
    // Marks every direct child whose size touches rect (edges included) dirty.
    virtual void markDirtyInRect(const CRect& rect);
    virtual CMouseObserver* getMouseObserver() const { return mouseObserver_; }
    virtual void setMouseObserver(CMouseObserver* observer) { mouseObserver_ = observer; }

    // The native window (X11: its id), null without one.
    void* getWindowHandle() const;
    // The window the frame draws on, null without one.
    FrameWindow* getPlatformWindow() const { return window_.get(); }
    void* getParentWindow() const { return parentWindow_; }
    bool isMouseTracking() const { return mouseTracking_; }
    // A new draw context on the frame's window (count 1, owned by the caller); null without a
    // window.
    CDrawContext* createDrawContext();
    // The window system destroyed the window: the frame is closed from now on.
    void windowDestroyed();

    // Without a window: the bounding box of everything invalidated since the last call.
    CRect takeInvalidRect();

protected:
    VSTGUIEditorInterface* editor_;
    CMouseObserver* mouseObserver_ = nullptr;
    void* parentWindow_ = nullptr;
    CView* modalView_ = nullptr;
    CView* focusView_ = nullptr;
    CView* mouseOverView_ = nullptr;
    bool openFlag_ = true;
    bool dropTargetEnabled_ = false;
    bool mouseTracking_ = false;
    std::optional<CursorShape> defaultCursor_;
    std::unique_ptr<FrameWindow> window_;
    std::unique_ptr<CDropTarget> dropTarget_;
    CRect invalid_;
};

} // namespace Kolvarden
