/*
 * Paints a view with two stacked layers through two off-screen canvases, so that the target
 * receives one finished picture. Both update and draw first make the canvases match the view's
 * rectangle, then paint the look and let compose merge the layers. Canvas A keeps the look and
 * first layer between updates, while B is rebuilt from A each time.
 */
#include "gui/widgets/OHoverView.h"

#include "gui/platform/OCanvas.h"

namespace {

ORect atOrigin(const ORect& r)
{
    return { 0, 0, r.width(), r.height() };
}

} // namespace

// The layers lie at the view's own top-left, so their children are placed relative to the
// view like those of any other view.
OHoverView::OHoverView(OGuiEditor* editor, const ORect& rect)
    : OView(editor, rect)
    , firstLayer_(editor, atOrigin(rect))
    , secondLayer_(editor, atOrigin(rect))
{
    addChild(&firstLayer_);
    addChild(&secondLayer_);
}

OHoverView::~OHoverView()
{
    releaseCanvases();
}

void OHoverView::prepareCanvases(OCanvas& canvas, const ORect& rect)
{
    // A changed rectangle makes the old canvases useless. The release also clears canvasRect_ and
    // sourcePoint_, so both are set after it.
    if (!(rect == canvasRect_))
        releaseCanvases();
    canvasRect_ = rect;
    sourcePoint_ = { rect.left, rect.top };
    for (OOffscreenCanvas** c : { &canvasA_, &canvasB_ }) {
        if (*c == nullptr) {
            *c = new OOffscreenCanvas(&canvas, canvasRect_);
            // A new canvas holds no picture yet; the dirty flag makes update repaint the look.
            setDirty(true);
        }
    }
}

void OHoverView::releaseCanvases()
{
    delete canvasA_;
    canvasA_ = nullptr;
    delete canvasB_;
    canvasB_ = nullptr;
    canvasRect_ = {};
    sourcePoint_ = {};
}

bool OHoverView::isOwnCanvas(const OCanvas& canvas) const
{
    return &canvas == canvasA_ || &canvas == canvasB_;
}

// The callable lets update refresh just the changed children in A while draw repaints them all.
template <class PaintFirst> void OHoverView::compose(OCanvas& canvas, uint32_t ticks, PaintFirst paintFirst)
{
    // 1. the view's own look; 2. the first layer into A; 3. A into B; 4. the whole second
    // layer over it; 5. B onto the target.
    paintFirst(*canvasA_);
    canvasB_->setClipRect(canvasRect_);
    canvasB_->drawCanvas(canvasA_, canvasRect_, sourcePoint_);
    drawChild(&secondLayer_, *canvasB_, ticks);
    canvas.setClipRect(canvasRect_);
    canvas.drawCanvas(canvasB_, canvasRect_, sourcePoint_);
}

void OHoverView::update(OCanvas& canvas, uint32_t ticks, const ORect& updateRect)
{
    ORect own;
    getRect(own);
    prepareCanvases(canvas, own);
    // A hidden view, or one asked to paint into its own canvas, takes the plain path; composing
    // there would copy a canvas onto itself.
    if (!isVisible() || isOwnCanvas(canvas)) {
        OView::update(canvas, ticks, updateRect);
    } else {
        if (isDirty() || isInUpdateRect(canvas, ticks, updateRect))
            drawLook(canvas, ticks);
        compose(canvas, ticks, [&](OCanvas& a) { updateChild(&firstLayer_, a, ticks, updateRect); });
    }
    setDirty(false);
}

void OHoverView::draw(OCanvas& canvas, uint32_t ticks)
{
    ORect own;
    getRect(own);
    prepareCanvases(canvas, own);
    if (!isVisible() || isOwnCanvas(canvas)) {
        OView::draw(canvas, ticks);
    } else {
        drawLook(canvas, ticks);
        compose(canvas, ticks, [&](OCanvas& a) { drawChild(&firstLayer_, a, ticks); });
    }
    setDirty(false);
}
