#pragma once
// A view of the toolkit: a rectangle in its parent's coordinates that draws itself and
// answers mouse, wheel, key and drag calls. Views are reference-counted (count 1 at
// creation); a container holds one reference on each child. The virtual operations keep a
// fixed order that subclasses in other modules rely on. [main-thread]

#include <cstring>
#include <vector>

#include "sdk/gui/CBaseObject.h"
#include "sdk/gui/CGraphicsTypes.h"

namespace Kolvarden {

class CBitmap;
class CDrawContext;
class CDragContainer;
class CFrame;
class CViewContainer;
class VSTGUIEditorInterface;

class CView : public CBaseObject {
public:
    explicit CView(const CRect& size);
    // Shares the background; copies the attributes.
    CView(const CView& other);
    // Releases the background.
    ~CView() override;

    // Draws the background bitmap (if any) over the size, then clears dirty.
    virtual void draw(CDrawContext* context);
    virtual void drawRect(CDrawContext* context, const CRect& updateRect);
    virtual bool touchesRect(const CRect& rect) const;
    virtual bool isDirty() const;
    virtual void setDirty(bool state = true);
    // To the parent, or else the frame, while attached and visible.
    virtual void invalidateRect(const CRect& rect);
    virtual void invalidate();
    virtual void setVisible(bool state);
    // Mouse operations answer kMouseEventHandled, kMouseEventNotHandled or
    // kMouseEventNotImplemented; `where` is in the parent's coordinates.
    virtual CMouseEventResult handleMouseDown(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult handleMouseUp(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult handleMouseMove(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult handleMouseEnter(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult handleMouseLeave(CPoint& where, const CButtonState& buttons);
    // Inside the hit area, edges included.
    virtual bool hitTest(const CPoint& where, const CButtonState& buttons = -1);
    // The horizontal axis reaches handleWheel with the distance negated.
    virtual bool handleWheelAxis(
        const CPoint& where, CMouseWheelAxis axis, float distance, const CButtonState& buttons);
    virtual bool handleWheel(const CPoint& where, float distance, const CButtonState& buttons);
    virtual void setMouseEnabled(bool enable) { mouseEnabled_ = enable; }
    virtual bool isMouseEnabled() const { return mouseEnabled_; }
    virtual void setHitArea(const CRect& rect) { hitArea_ = rect; }
    virtual const CRect& hitArea() const { return hitArea_; }
    virtual CRect& getHitArea(CRect& out) const { return out = hitArea_; }
    virtual bool handleDrop(CDragContainer* drag, const CPoint& where);
    virtual void handleDragEnter(CDragContainer* drag, const CPoint& where);
    virtual void handleDragLeave(CDragContainer* drag, const CPoint& where);
    virtual void handleDragMove(CDragContainer* drag, const CPoint& where);
    // -1 when the key was not taken.
    virtual int32 handleKeyDown(const VstKeyCode& key);
    virtual int32 handleKeyUp(const VstKeyCode& key);
    virtual void setBounds(const CRect& rect, bool invalidate = true);
    virtual const CRect& bounds() const { return size_; }
    virtual CRect& getBounds(CRect& out) const { return out = size_; }
    // The part of the size visible through the enclosing containers; empty when detached.
    virtual CRect& getVisibleBounds(CRect& out) const;
    virtual void parentSizeChanged() { }
    virtual CPoint& frameToLocal(CPoint& point) const;
    virtual CPoint& localToFrame(CPoint& point) const;
    virtual void setAutosizeFlags(int32 flags) { autosizeFlags_ = flags; }
    virtual int32 getAutosizeFlags() const { return autosizeFlags_; }
    virtual void loseFocus() { }
    virtual void takeFocus() { }
    virtual bool wantsFocus() const { return wantsFocus_; }
    virtual void setWantsFocus(bool state) { wantsFocus_ = state; }
    // Retains the new bitmap, releases the old one, sets dirty.
    virtual void setBackground(CBitmap* background);
    virtual CBitmap* background() const { return background_; }
    virtual void setTransparency(bool state) { transparent_ = state; }
    virtual bool isTransparent() const { return transparent_; }
    // False when not attached; clears parent and frame.
    virtual bool onDetach(CView* parent);
    // False when already attached; takes the parent and its frame.
    virtual bool onAttach(CView* parent);
    // The frame's editor, null without frame.
    virtual VSTGUIEditorInterface* editor() const;
    virtual bool isTypeOf(const char8* name) const;
    virtual CView* newCopy() const;

    CFrame* getFrame() const { return frame_; }
    CView* getParentView() const { return parentView_; }
    bool isAttached() const { return attached_; }
    bool isVisible() const { return visible_; }
    CRect& getViewSize(CRect& out) const { return out = size_; }

    // Replaces the data of an existing id (the buffer only grows) or appends it. False for
    // a negative size or missing data.
    bool setAttribute(int32 id, int32 size, const void* data);
    // False when there is no such id or it does not fit `capacity`; `size` gets its size.
    bool getAttribute(int32 id, int32 capacity, void* data, int32& size) const;
    bool getAttributeSize(int32 id, int32& size) const;

protected:
    friend class CViewContainer;
    CRect size_;
    CRect hitArea_;
    CFrame* frame_ = nullptr;
    CView* parentView_ = nullptr;
    bool dirty_ = false;
    bool mouseEnabled_ = true;
    bool transparent_ = false;
    bool wantsFocus_ = false;
    bool attached_ = false;
    bool visible_ = true;
    int32 autosizeFlags_ = 0;
    CBitmap* background_ = nullptr;

private:
    struct Attribute {
        int32 id;
        int32 size;
        std::vector<uint8> data;
    };
    std::vector<Attribute> attributes_;
};

} // namespace Kolvarden
