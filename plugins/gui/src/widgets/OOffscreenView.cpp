/*
 * Paints a view into its own offscreen canvas and then copies the result to the target. Both
 * update and draw take this path through paintThrough.
 */
#include "gui/widgets/OOffscreenView.h"

#include "gui/platform/OCanvas.h"

OOffscreenView::OOffscreenView(OGuiEditor* editor, const ORect& rect)
    : OView(editor, rect)
{
}

OOffscreenView::~OOffscreenView()
{
    releaseCanvas();
}

void OOffscreenView::prepareCanvas(OCanvas& canvas, const ORect& rect)
{
    // A canvas fits one rectangle only, so moving or resizing the view discards it.
    if (!(rect == canvasRect_))
        releaseCanvas();
    if (offscreen_ != nullptr)
        return;
    canvasRect_ = rect;
    sourcePoint_ = { rect.left, rect.top };
    offscreen_ = new OOffscreenCanvas(&canvas, rect);
    // The new canvas holds no picture yet, so the whole content has to be painted.
    setDirty(true);
}

void OOffscreenView::releaseCanvas()
{
    delete offscreen_;
    offscreen_ = nullptr;
    canvasRect_ = {};
    sourcePoint_ = {};
}

template <class Paint> void OOffscreenView::paintThrough(OCanvas& canvas, Paint paint)
{
    ORect own;
    getRect(own);
    prepareCanvas(canvas, own);
    // Painting straight through avoids copying the offscreen canvas onto itself, or a stale
    // picture of a hidden view.
    if (isVisible() && &canvas != offscreen_) {
        paint(*offscreen_);
        canvas.drawCanvas(offscreen_, canvasRect_, sourcePoint_);
    } else {
        paint(canvas);
    }
}

void OOffscreenView::update(OCanvas& canvas, uint32_t ticks, const ORect& updateRect)
{
    paintThrough(canvas, [&](OCanvas& target) { OView::update(target, ticks, updateRect); });
}

void OOffscreenView::draw(OCanvas& canvas, uint32_t ticks)
{
    paintThrough(canvas, [&](OCanvas& target) { OView::draw(target, ticks); });
}
