#pragma once
// The drawing surface of the editors. A canvas keeps an offset that turns local coordinates
// into surface coordinates, a modified flag that every drawing operation sets, and an
// optional transparent (key) colour used when it is drawn onto another canvas; it forwards
// everything to its implementation. Drawing reports nothing: what fails is not drawn.
// [main-thread]

#include <cstdint>

#include "gui/platform/OColor.h"
#include "gui/platform/ORect.h"

class OBitmap;
class OCanvasImp;

// 0 solid, 1 dashed; every other value draws solid.
using OLineStyle = int32_t;
enum : OLineStyle { kOLineSolid = 0, kOLineDashed = 1 };

// Bit flags.
using OFontStyle = int32_t;
enum : OFontStyle { kOFontPlain = 0, kOFontBold = 1, kOFontItalic = 2, kOFontUnderline = 4 };

// Index into the stock sizes 18, 14, 12, 11 and 9 pixels ("Arial").
using OStockFontSize = int32_t;
enum : OStockFontSize {
    kOStockFontHuge = 0,
    kOStockFontLarge,
    kOStockFontNormal,
    kOStockFontSmall,
    kOStockFontTiny
};
inline constexpr int32_t kOStockFontSizes[5] = { 18, 14, 12, 11, 9 };

// Bit flags: horizontal 1 left, 2 centre, 4 right; vertical 8 top, 16 middle, 32 bottom.
using OTextAlign = int32_t;
enum : OTextAlign {
    kOAlignLeft = 1,
    kOAlignCentre = 2,
    kOAlignRight = 4,
    kOAlignTop = 8,
    kOAlignMiddle = 16,
    kOAlignBottom = 32,
};

class OCanvas {
public:
    virtual ~OCanvas();
    virtual bool isOffscreen() const = 0;
    virtual OCanvasImp* getImp() const = 0;
    // A new offscreen implementation for the rectangle, made by this canvas's implementation;
    // the caller owns it.
    virtual OCanvasImp* createOffscreenImp(const ORect& rect) = 0;
    virtual void setOffset(const OPoint& offset);
    virtual void getOffset(OPoint& offset) const;
    virtual void toLocal(OPoint& point) const;
    virtual void toGlobal(OPoint& point) const;
    virtual void toLocalRect(ORect& rect) const;
    virtual void toGlobalRect(ORect& rect) const;
    virtual void setModified(bool modified);
    virtual bool isModified() const;
    // Stores the key colour and turns the key on.
    virtual void setTransparentColor(const OColor& color);
    virtual void getTransparentColor(OColor& color) const;
    // Turns the key on or off; the colour stays.
    virtual void setTransparent(bool on);
    virtual bool hasTransparentColor() const;
    virtual void saveState();
    virtual void restoreState();
    virtual void setClipRect(const ORect& rect);
    // Clips to the ellipse inscribed in the rectangle.
    virtual void setClipEllipse(const ORect& rect);
    virtual void resetClip();
    // Sets the rectangle (surface coordinates, no offset) to transparent black; not marked.
    virtual void clearRect(const ORect& rect);
    // Colour of lines, fills and text.
    virtual void setColor(const OColor& color, uint8_t alpha = 255);
    virtual void setLineWidth(int32_t width);
    virtual void setLineStyle(OLineStyle style);
    virtual void moveTo(int32_t x, int32_t y);
    virtual void moveTo(const OPoint& point);
    virtual void lineTo(int32_t x, int32_t y);
    virtual void lineTo(const OPoint& point);
    // Outline inside the rectangle: (10, 10, 20, 20) draws from (10, 10) to (19, 19).
    virtual void drawRect(const ORect& rect);
    virtual void fillRect(const ORect& rect);
    // The points are converted in place and back, so the array is unchanged afterwards.
    virtual void drawPolygon(OPoint* points, int32_t count);
    virtual void fillPolygon(OPoint* points, int32_t count);
    virtual void setFont(const char* name, int32_t size, OFontStyle style);
    virtual void setStockFont(OStockFontSize size, OFontStyle style);
    // Truncated to whole pixels.
    virtual int32_t getFontSize() const;
    // Pixels, rounded up; 0 for an empty text.
    virtual int32_t getTextWidth(const char* text);
    virtual void drawText(const char* text, const ORect& rect, OTextAlign align);
    // Keyed by the source's transparent colour when it has one.
    virtual void drawCanvas(OCanvas* source, const ORect& rect, const OPoint& sourcePoint);
    // Copies the source area of the rectangle's size at sourcePoint (in the source's local
    // coordinates). Nothing, and not marked, for an empty rectangle.
    virtual void drawCanvasPlain(OCanvas* source, const ORect& rect, const OPoint& sourcePoint);
    virtual void drawCanvasKeyed(
        OCanvas* source, const ORect& rect, const OPoint& sourcePoint, const OColor& key);
    virtual void drawCanvasBlended(
        OCanvas* source, const ORect& rect, const OPoint& sourcePoint, uint8_t alpha);
    // Scales the source rectangle into the rectangle.
    virtual void drawCanvasRect(OCanvas* source, const ORect& rect, const ORect& sourceRect);
    // Keyed by the bitmap's transparent colour when it has one. Bitmap points and rectangles
    // are bitmap pixels.
    virtual void drawBitmap(OBitmap* bitmap, const ORect& rect, const OPoint& sourcePoint);
    virtual void drawBitmapPlain(OBitmap* bitmap, const ORect& rect, const OPoint& sourcePoint);
    virtual void drawBitmapKeyed(
        OBitmap* bitmap, const ORect& rect, const OPoint& sourcePoint, const OColor& key);
    virtual void drawBitmapBlended(
        OBitmap* bitmap, const ORect& rect, const OPoint& sourcePoint, uint8_t alpha);
    virtual void drawBitmapRect(OBitmap* bitmap, const ORect& rect, const ORect& sourceRect);

protected:
    OCanvas() = default;

    OPoint offset_;
    bool modified_ = false;
    OColor transparentColor_ = kOMagenta;
    bool hasTransparentColor_ = false;
};

// A canvas on the editor window for one paint; the implementation is not owned.
class OOnscreenCanvas final : public OCanvas {
public:
    explicit OOnscreenCanvas(OCanvasImp* imp)
        : imp_(imp)
    {
    }
    ~OOnscreenCanvas() override { imp_ = nullptr; }
    bool isOffscreen() const override { return false; }
    OCanvasImp* getImp() const override { return imp_; }
    OCanvasImp* createOffscreenImp(const ORect& rect) override;

private:
    OCanvasImp* imp_;
};

// A canvas on its own transparent bitmap of the rectangle's size, made by the parent's
// implementation; its offset puts the rectangle's top-left at the bitmap's pixel (0, 0).
class OOffscreenCanvas final : public OCanvas {
public:
    OOffscreenCanvas(OCanvas* parent, const ORect& rect);
    ~OOffscreenCanvas() override;
    bool isOffscreen() const override { return true; }
    OCanvasImp* getImp() const override { return imp_; }
    OCanvasImp* createOffscreenImp(const ORect& rect) override;

private:
    OCanvasImp* imp_;
};

// Saves a canvas's offset and state; restore (or the end of the guard) puts them back. The
// clip is not part of the state.
class OCanvasStateSt {
public:
    explicit OCanvasStateSt(OCanvas* canvas);
    ~OCanvasStateSt();
    OCanvasStateSt(const OCanvasStateSt&) = delete;
    OCanvasStateSt& operator=(const OCanvasStateSt&) = delete;
    void restore();

private:
    OCanvas* canvas_;
    OPoint saved_;
};
