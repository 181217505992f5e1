#pragma once
// A view of two layers: the first is kept in an offscreen canvas (A) and updated there like
// an offscreen view; on every paint A is copied into a second canvas (B), the second layer
// is drawn completely over it, and B goes to the target. Transient content (hover texts, the
// about display) can so appear over the controls without redrawing them. The layers are
// children of the view, at its top-left and of its size. [main-thread]

#include "gui/widgets/OView.h"

class OOffscreenCanvas;

class OHoverView : public OView {
public:
    OHoverView(OGuiEditor* editor, const ORect& rect);
    // Drops the canvases; the layers go with the view.
    ~OHoverView() override;

    void update(OCanvas& canvas, uint32_t ticks, const ORect& updateRect) override;
    void draw(OCanvas& canvas, uint32_t ticks) override;

    virtual OView* getFirstLayer() { return &firstLayer_; }
    virtual OView* getSecondLayer() { return &secondLayer_; }
    // Makes missing canvases for rect (dropping both first when rect changed); each new one
    // makes the view dirty.
    virtual void prepareCanvases(OCanvas& canvas, const ORect& rect);
    virtual void releaseCanvases();

private:
    template <class PaintFirst> void compose(OCanvas& canvas, uint32_t ticks, PaintFirst paintFirst);
    bool isOwnCanvas(const OCanvas& canvas) const;

    OView firstLayer_;
    OView secondLayer_;
    OOffscreenCanvas* canvasA_ = nullptr;
    OOffscreenCanvas* canvasB_ = nullptr;
    ORect canvasRect_;
    OPoint sourcePoint_;
};
