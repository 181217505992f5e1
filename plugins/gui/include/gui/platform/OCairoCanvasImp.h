#pragma once
// The canvas implementation on cairo: integer coordinates are pixel centres, shapes are not
// anti-aliased, text is, and images are copied 1:1 (or scaled bilinearly for the two
// scaling operations). One colour serves lines, fills and text. Font, colour, line width and
// style, current position and clip persist until changed. [main-thread]

#include <string>
#include <vector>

#include "gui/platform/OCanvasImp.h"
#include "sdk/draw/Painter.h"
#include "sdk/draw/PlatformWindow.h"

class OCairoCanvasImp : public OCanvasImp {
public:
    ~OCairoCanvasImp() override;

    OCanvasImp* createOffscreen(const ORect& rect) override;
    void saveState() override { }
    void restoreState() override { }
    void setClipRect(const ORect& rect) override;
    // The ellipse with bounds (left - 1, top - 1, width + 1, height + 1).
    void setClipEllipse(const ORect& rect) override;
    void resetClip() override;
    void clearRect(const ORect& rect) override;
    void setColor(const OColor& color, uint8_t alpha) override;
    void setLineWidth(int32_t width) override;
    void setLineStyle(int32_t style) override;
    void moveTo(const OPoint& point) override;
    void lineTo(const OPoint& point) override;
    void drawRect(const ORect& rect) override;
    void fillRect(const ORect& rect) override;
    void drawPolygon(const OPoint* points, int32_t count) override;
    void fillPolygon(const OPoint* points, int32_t count) override;
    // Names are kept to 255 bytes.
    void setFont(const char* name, int32_t size, int32_t style) override;
    void setStockFont(int32_t index, int32_t style) override;
    int32_t getFontSize() override;
    int32_t getTextWidth(const char* text) override;
    void drawText(const char* text, const ORect& rect, int32_t align) override;
    void drawCanvasPlain(OCanvasImp* source, const ORect& rect, const OPoint& point) override;
    void drawCanvasKeyed(
        OCanvasImp* source, const ORect& rect, const OPoint& point, const OColor& key) override;
    void drawCanvasBlended(
        OCanvasImp* source, const ORect& rect, const OPoint& point, uint8_t alpha) override;
    void drawCanvasRect(OCanvasImp* source, const ORect& rect, const ORect& sourceRect) override;
    void drawBitmapPlain(OBitmapImp* bitmap, const ORect& rect, const OPoint& point) override;
    void drawBitmapKeyed(
        OBitmapImp* bitmap, const ORect& rect, const OPoint& point, const OColor& key) override;
    void drawBitmapBlended(
        OBitmapImp* bitmap, const ORect& rect, const OPoint& point, uint8_t alpha) override;
    void drawBitmapRect(OBitmapImp* bitmap, const ORect& rect, const ORect& sourceRect) override;

    // The painter of the surface.
    virtual qb::draw::Painter& getPainter() = 0;
    // The surface as an image source, or null when it cannot be one (the window).
    virtual const qb::draw::Image* getImage() const = 0;

    // Current text settings, as the text operations use them.
    qb::draw::FontSpec fontSpec() const;

protected:
    OCairoCanvasImp() = default;
    // Called after every plain, keyed or blended image operation with its destination.
    virtual void imageDrawn(const ORect& rect) { (void)rect; }
    // Pen, brush and clip onto the painter (after the painter exists).
    void applyState();

private:
    void drawImage(const qb::draw::Image* image, const ORect& rect, const OPoint& point, uint8_t alpha,
        const OColor* key);

    std::vector<qb::draw::Point> pointBuffer_;
    OPoint position_;
    qb::draw::Color color_ { 0, 0, 0, 255 };
    int32_t lineWidth_ = 1;
    int32_t lineStyle_ = 0;
    std::string fontFamily_ = "Arial";
    float fontSize_ = 12.0f;
    int32_t fontStyle_ = 0;
    enum class Clip { kNone, kRect, kEllipse } clipKind_ = Clip::kNone;
    ORect clip_;
};

// On a transparent image of its own.
class OCairoOffscreenCanvasImp final : public OCairoCanvasImp {
public:
    OCairoOffscreenCanvasImp(int32_t width, int32_t height);
    qb::draw::Painter& getPainter() override { return painter_; }
    const qb::draw::Image* getImage() const override { return &image_; }
    qb::draw::Image& image() { return image_; }

private:
    qb::draw::Image image_;
    qb::draw::Painter painter_;
};

// On an editor window for one paint: everything is drawn into a back buffer as large as the
// window (opaque black at first); only the image operations (plain, keyed, blended) copy their
// destination rectangle to the window and show it. An onscreen surface is never a source.
class OCairoOnscreenCanvasImp final : public OCairoCanvasImp {
public:
    // The window must outlive the implementation.
    explicit OCairoOnscreenCanvasImp(qb::draw::PlatformWindow& window);
    qb::draw::Painter& getPainter() override { return painter_; }
    const qb::draw::Image* getImage() const override { return nullptr; }
    const qb::draw::Image& backBuffer() const { return backBuffer_; }

protected:
    void imageDrawn(const ORect& rect) override;

private:
    qb::draw::PlatformWindow& window_;
    qb::draw::Image& backBuffer_; // the window's, reused from paint to paint
    qb::draw::Painter painter_;
};
