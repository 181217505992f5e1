#pragma once
// What the drawing layers need of an editor window: its pixels and a way to show a part of
// them. The X11 window and the offscreen window (tests, the test host's screenshots) both
// implement it. [main-thread]

#include <vector>

#include "sdk/draw/DrawTypes.h"
#include "sdk/draw/Image.h"

namespace qb::draw {

class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;
    // The window's content, as large as the window. Owned by the window.
    virtual Image& image() = 0;
    // Shows the part r of image() (clipped to the window).
    virtual void present(const Rect& r) = 0;
    // Screen position of the window's top-left corner.
    virtual Point screenOrigin() const = 0;

    // Memory for a paint's back buffer, as large as image(); kept between paints so that a
    // paint does not allocate, its content undefined at the start of a paint.
    Image& backBuffer();

private:
    Image backBuffer_;
};

// A window that exists only as an image; records what was presented.
class OffscreenWindow final : public PlatformWindow {
public:
    OffscreenWindow(int32_t width, int32_t height, Point screenOrigin = {});
    Image& image() override { return image_; }
    void present(const Rect& r) override;
    Point screenOrigin() const override { return origin_; }

    const std::vector<Rect>& presented() const { return presented_; }
    void clearPresented() { presented_.clear(); }

private:
    Image image_;
    Point origin_;
    std::vector<Rect> presented_;
};

} // namespace qb::draw
