#pragma once
// The toolkit's draw contexts: one on a window or an image for one paint, and the offscreen
// context that draws into a bitmap (a container's or the frame's back buffer). Coordinates
// given to a context are moved by its offset; containers move the offset by their origin
// while their children draw. [main-thread]

#include <memory>

#include "sdk/draw/Painter.h"
#include "sdk/draw/PlatformWindow.h"
#include "sdk/gui/CBaseObject.h"
#include "sdk/gui/CGraphicsTypes.h"

namespace Kolvarden {

class CFrame;
class CFontDesc;
class CBitmap;

enum CLineStyle : int32 { kLineSolid = 0, kLineOnOffDash = 1 };
enum CDrawMode : int32 { kCopyMode = 0, kAntialias = 3 };
enum CDrawStyle : int32 { kDrawStroked = 0, kDrawFilled = 1, kDrawFilledAndStroked = 2 };

class CDrawContext : public CBaseObject {
public:
    // Draws on `deviceContext` (an image, not owned), or, without one, on the window's image.
    // With neither, nothing is drawn until a subclass supplies a surface. The frame is not
    // owned. Count 1.
    CDrawContext(CFrame* frame, qb::draw::Image* deviceContext, qb::draw::PlatformWindow* window);
    ~CDrawContext() override;

    void setLineStyle(int32 style);
    int32 getLineStyle() const { return lineStyle_; }
    void setLineWidth(int32 width);
    int32 getLineWidth() const { return lineWidth_; }
    void setDrawMode(int32 mode);
    int32 getDrawMode() const { return drawMode_; }
    void setFrameColor(CColor color);
    CColor getFrameColor() const { return frameColor_; }
    void setFillColor(CColor color);
    CColor getFillColor() const { return fillColor_; }
    void setFontColor(CColor color);
    CColor getFontColor() const { return fontColor_; }
    // Keeps `font` itself when size <= 0 or <= its size and style is -1 or its style; else a
    // new description with its name, that size (or its size) and that style (or its style).
    void setFont(CFontDesc* font, int32 size = 0, int32 style = -1);
    CFontDesc* getFont() const { return font_; }

    // Clips later drawing to rect (moved by the offset).
    void setClipRect(const CRect& rect) { applyClip(rect); }
    void applyClip(const CRect& rect);
    // The stored clip with the offset removed.
    CRect& getClipRect(CRect& out) const;
    // Clips to the frame's size, or (0, 0, 1000, 1000) without a frame.
    void clearClip();

    // Style kDrawFilled fills with the fill colour, kDrawStroked outlines with the frame colour
    // (inside the rectangle), kDrawFilledAndStroked does both, fill first.
    void drawRect(const CRect& rect, int32 style = kDrawStroked);

    CPoint offset;
    CPoint globalOffset;
    void setOffset(const CPoint& p) { offset = p; }

    CFrame* getFrame() const { return frame_; }
    qb::draw::PlatformWindow* getWindow() const { return window_; }
    // The surface drawn on, or null.
    qb::draw::Image* getDeviceContext() const { return deviceContext_; }
    // The painter of the surface, or null when there is none.
    qb::draw::Painter* painter() const { return painter_.get(); }

protected:
    // For subclasses that supply their own surface, and that end it before the context.
    void attachSurface(qb::draw::Image* image);
    void detachSurface();

private:
    CRect frameClip() const;

    CFrame* frame_;
    qb::draw::Image* deviceContext_;
    qb::draw::PlatformWindow* window_;
    std::unique_ptr<qb::draw::Painter> painter_;
    CFontDesc* font_ = nullptr;
    CColor fontColor_ = kWhiteCColor;
    int32 lineWidth_ = 1;
    CColor frameColor_ = kWhiteCColor;
    CColor fillColor_ = kBlackCColor;
    int32 lineStyle_ = kLineSolid;
    int32 drawMode_ = kCopyMode;
    CRect clipRect_;
};

class COffscreenContext : public CDrawContext {
public:
    // Draws into a new bitmap of width x height (transparent at first).
    COffscreenContext(CFrame* frame, int32 width, int32 height, CColor background = kBlackCColor);
    ~COffscreenContext() override;

    // Draws the bitmap's part at srcOffset onto dest at destRect.
    void copyFrom(CDrawContext* dest, const CRect& destRect, const CPoint& srcOffset = {});

    CBitmap* getBitmap() const { return bitmap_; }
    int32 getWidth() const { return width_; }
    int32 getHeight() const { return height_; }
    CColor getBackgroundColor() const { return background_; }

private:
    CBitmap* bitmap_;
    int32 width_;
    int32 height_;
    CColor background_;
};

} // namespace Kolvarden
