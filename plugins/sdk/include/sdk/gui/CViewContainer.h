#pragma once
// A view that holds child views (each with one reference held by the container), draws them
// in order over its background, and routes mouse, wheel, key and drag calls to them. Child
// sizes are in the container's own coordinates. [main-thread]

#include <list>

#include "sdk/gui/CView.h"

namespace Kolvarden {

class COffscreenContext;

class CViewContainer : public CView {
public:
    CViewContainer(const CRect& size, CFrame* frame, CBitmap* background = nullptr);
    // Copies the children with newCopy.
    CViewContainer(const CViewContainer& other);
    // Detaches and releases every child; releases the offscreen context.
    ~CViewContainer() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    bool isDirty() const override;
    void invalidateRect(const CRect& rect) override;
    void invalidate() override;
    CMouseEventResult handleMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult handleMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult handleMouseMove(CPoint& where, const CButtonState& buttons) override;
    bool handleWheelAxis(
        const CPoint& where, CMouseWheelAxis axis, float distance, const CButtonState& buttons) override;
    bool handleWheel(const CPoint& where, float distance, const CButtonState& buttons) override;
    bool handleDrop(CDragContainer* drag, const CPoint& where) override;
    void handleDragEnter(CDragContainer* drag, const CPoint& where) override;
    void handleDragLeave(CDragContainer* drag, const CPoint& where) override;
    void handleDragMove(CDragContainer* drag, const CPoint& where) override;
    int32 handleKeyDown(const VstKeyCode& key) override;
    int32 handleKeyUp(const VstKeyCode& key) override;
    // Moves the children by their autosize flags (or spreads the change with 16 and 32).
    void setBounds(const CRect& rect, bool invalidate = true) override;
    void parentSizeChanged() override;
    CPoint& frameToLocal(CPoint& point) const override;
    CPoint& localToFrame(CPoint& point) const override;
    void loseFocus() override;
    void takeFocus() override;
    bool onDetach(CView* parent) override;
    bool onAttach(CView* parent) override;
    bool isTypeOf(const char8* name) const override;
    CView* newCopy() const override;

    // False for a null or attached view; in front of `before`, or of the last child when
    // `before` is not a child.
    virtual bool insertChildBefore(CView* view, CView* before);
    virtual bool addChildWithArea(CView* view, const CRect& hitArea, bool mouseEnabled = true);
    // False for a null or attached view; the container takes one reference.
    virtual bool addChild(CView* view);
    // With forget, also releases the caller's reference. False when not a child.
    virtual bool detachChild(CView* view, bool forget = true);
    virtual bool detachAllChildren(bool forget = true);
    virtual bool isChild(CView* view) const;
    virtual int32 childCount() const { return static_cast<int32>(children_.size()); }
    virtual CView* childAt(int32 index) const;
    // The topmost visible child whose hit area holds the point (`where` in this container's
    // parent's coordinates); deep descends into containers.
    virtual CView* viewAt(const CPoint& where, bool deep = false) const;
    virtual CViewContainer* containerAt(const CPoint& where, bool deep = false);
    virtual void setBackgroundColor(CColor color);
    virtual CColor backgroundColor() const { return backgroundColor_; }
    virtual void setBackgroundOffset(const CPoint& p) { backgroundOffset_ = p; }
    virtual const CPoint& backgroundOffset() const { return backgroundOffset_; }
    virtual void drawBackgroundRect(CDrawContext* context, const CRect& rect);
    virtual void setUseOffscreen(bool state);
    virtual bool advanceFocus(CView* oldFocus, bool reverse);
    virtual bool invalidateDirtyChildren();
    virtual CRect& getVisibleRect(CRect& rect) const;
    virtual bool needsDraw(CView* child, const CRect& rect) const;
    virtual bool hitTestChildren(const CPoint& where, const CButtonState& buttons);

    CView* getMouseDownView() const { return mouseDownView_; }
    bool usesOffscreen() const { return useOffscreen_; }

protected:
    CPoint toLocal(const CPoint& where) const { return { where.x - size_.left, where.y - size_.top }; }
    bool advanceFocusFrom(CView* oldFocus, bool reverse);

    std::list<CView*> children_;
    COffscreenContext* offscreen_ = nullptr;
    CColor backgroundColor_ = kBlackCColor;
    CPoint backgroundOffset_;
    bool useOffscreen_ = false;
    CView* dragChild_ = nullptr;
    CView* mouseDownView_ = nullptr;
};

} // namespace Kolvarden
