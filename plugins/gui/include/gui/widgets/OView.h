#pragma once
// A pane that contains other panes. Children's rectangles are relative to the view's
// top-left; the view draws them through the canvas with its offset moved by its own position
// and finds the child under the mouse. Children are referred to, not owned (the editor's
// pane collection owns every pane). [main-thread]

#include "gui/widgets/OPane.h"
#include "gui/widgets/OTemplatePaneCollection.h"

class OView : public OPane {
public:
    OView(OGuiEditor* editor, const ORect& rect);
    // Detaches every child (their parent link is cleared); deletes none.
    ~OView() override;

    // Draws everything when the view is dirty (or touches the update rectangle), otherwise
    // updates the children.
    void update(OCanvas& canvas, uint32_t ticks, const ORect& updateRect) override;
    // The view's own look, then every child; clean in every case.
    void draw(OCanvas& canvas, uint32_t ticks) override;
    // The child under the point, searched from the last to the first; never the view itself.
    OPane* findPaneAt(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;

    // False for null or a child already present; sets the child's parent.
    virtual bool addChild(OPane* pane);
    // False for null or a pane that is no child; clears its parent, deletes nothing.
    virtual bool removeChild(OPane* pane);
    virtual void removeAllChildren();
    virtual bool hasChild(OPane* pane) const { return children_.contains(pane); }
    virtual int32_t getChildCount() const { return children_.count(); }
    // Grows the rectangle to hold every child's right and bottom edge; never shrinks it.
    virtual void fitToChildren();
    // With the canvas offset moved by the view's position.
    virtual void updateChild(OPane* child, OCanvas& canvas, uint32_t ticks, const ORect& updateRect);
    virtual void updateChildren(OCanvas& canvas, uint32_t ticks, const ORect& updateRect);
    virtual void drawChild(OPane* child, OCanvas& canvas, uint32_t ticks);
    virtual void drawChildren(OCanvas& canvas, uint32_t ticks);

    OPane* getChildAt(int32_t index) const { return children_.getAt(index); }

private:
    // Offset of the canvas for drawing the children: moved by the view's position.
    void moveIntoView(OCanvas& canvas) const;

    OTemplatePaneCollection<OPane> children_;
};
