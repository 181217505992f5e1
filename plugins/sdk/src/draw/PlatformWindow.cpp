/*
 * Supplies a back buffer matching the window's size, and an in-memory window that records what was
 * presented.
 */
#include "sdk/draw/PlatformWindow.h"

#include "sdk/draw/Painter.h"

namespace qb::draw {

Image& PlatformWindow::backBuffer()
{
    const Image& window = image();
    // A size change replaces the buffer, so its old contents and row pointers are lost.
    if (backBuffer_.width() != window.width() || backBuffer_.height() != window.height())
        backBuffer_ = Image(window.width(), window.height());
    return backBuffer_;
}

OffscreenWindow::OffscreenWindow(int32_t width, int32_t height, Point screenOrigin)
    : image_(width, height)
    , origin_(screenOrigin)
{
    // A window starts opaque black, as a fresh window surface does.
    Painter p(image_);
    p.setBrush({ 0, 0, 0, 255 });
    p.fillRect(image_.bounds());
}

void OffscreenWindow::present(const Rect& r)
{
    // Only the visible part is recorded; a rectangle wholly outside leaves no entry.
    const Rect shown = r.intersected(image_.bounds());
    if (!shown.isEmpty())
        presented_.push_back(shown);
}

} // namespace qb::draw
