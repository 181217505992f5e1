/*
 * Offers two helpers for frame windows: an opaque black image to draw on, and the union of two
 * rectangles for collecting damage.
 */
#include "sdk/gui/FrameWindow.h"

#include <algorithm>

#include "sdk/draw/Painter.h"

namespace Kolvarden {

qb::draw::Image FrameWindow::blackImage(int32 width, int32 height)
{
    qb::draw::Image image(width, height);
    if (!image.isNull()) {
        qb::draw::Painter p(image);
        p.setBrush({ 0, 0, 0, 255 });
        p.fillRect(image.bounds());
    }
    return image;
}

CRect FrameWindow::unite(const CRect& a, const CRect& b)
{
    // Without this, an empty a at the origin would stretch the result to 0, 0.
    if (a.isEmpty())
        return b;
    return { std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
        std::max(a.bottom, b.bottom) };
}

} // namespace Kolvarden
