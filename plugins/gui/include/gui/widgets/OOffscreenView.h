#pragma once
// A view that keeps its children's picture in an offscreen canvas of its own rectangle and
// copies the whole canvas to the target on every update, so its children redraw only when
// dirty. The canvas is made on the first paint and made again when the rectangle changes.
// [main-thread]

#include "gui/widgets/OView.h"

class OOffscreenCanvas;

class OOffscreenView : public OView {
public:
    OOffscreenView(OGuiEditor* editor, const ORect& rect);
    ~OOffscreenView() override;

    void update(OCanvas& canvas, uint32_t ticks, const ORect& updateRect) override;
    void draw(OCanvas& canvas, uint32_t ticks) override;

    // Makes the canvas for rect when there is none (after dropping one of another rectangle);
    // a new canvas makes the view dirty.
    virtual void prepareCanvas(OCanvas& canvas, const ORect& rect);
    virtual void releaseCanvas();

    OOffscreenCanvas* getOffscreenCanvas() const { return offscreen_; }

private:
    template <class Paint> void paintThrough(OCanvas& canvas, Paint paint);

    OOffscreenCanvas* offscreen_ = nullptr;
    ORect canvasRect_;
    OPoint sourcePoint_;
};
