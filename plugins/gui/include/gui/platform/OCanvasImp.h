/*
 * Declares the drawing operations a platform backend such as OCairoCanvasImp fills in, with
 * OCanvas forwarding to them. Colour, line, font, position and clip are set by separate calls and
 * serve later draws, so set them first. Draws return no status.
 */
#pragma once
// The platform half of a canvas. Every coordinate that reaches it is a surface coordinate.
// [main-thread]

#include <cstdint>

#include "gui/platform/OColor.h"
#include "gui/platform/ORect.h"

class OBitmapImp;

class OCanvasImp {
public:
    // Virtual because owners hold what createOffscreen returns as a base pointer and delete it
    // through that.
    virtual ~OCanvasImp() = default;
    // A new offscreen implementation of the rectangle's size; the caller owns it.
    virtual OCanvasImp* createOffscreen(const ORect& rect) = 0;
    // The cairo half leaves save and restore empty, so a pen, font or clip changed in between
    // stays changed.
    virtual void saveState() = 0;
    virtual void restoreState() = 0;
    virtual void setClipRect(const ORect& rect) = 0;
    virtual void setClipEllipse(const ORect& rect) = 0;
    virtual void resetClip() = 0;
    virtual void clearRect(const ORect& rect) = 0;
    virtual void setColor(const OColor& color, uint8_t alpha) = 0;
    virtual void setLineWidth(int32_t width) = 0;
    virtual void setLineStyle(int32_t style) = 0;
    virtual void moveTo(const OPoint& point) = 0;
    virtual void lineTo(const OPoint& point) = 0;
    virtual void drawRect(const ORect& rect) = 0;
    virtual void fillRect(const ORect& rect) = 0;
    // OCanvas converts the caller's array in place only around this call, so an implementation
    // must not keep the pointer.
    virtual void drawPolygon(const OPoint* points, int32_t count) = 0;
    virtual void fillPolygon(const OPoint* points, int32_t count) = 0;
    virtual void setFont(const char* name, int32_t size, int32_t style) = 0;
    virtual void setStockFont(int32_t index, int32_t style) = 0;
    virtual int32_t getFontSize() = 0;
    virtual int32_t getTextWidth(const char* text) = 0;
    virtual void drawText(const char* text, const ORect& rect, int32_t align) = 0;
    // The point alone fixes the source area, which has the rectangle's size: a 20 by 10 rect with
    // point (5, 5) reads (5, 5) up to, not including, (25, 15).
    virtual void drawCanvasPlain(OCanvasImp* source, const ORect& rect, const OPoint& point) = 0;
    // The key is passed in because it is stored in OCanvas or OBitmap, not in the source's
    // implementation.
    virtual void drawCanvasKeyed(
        OCanvasImp* source, const ORect& rect, const OPoint& point, const OColor& key)
        = 0;
    virtual void drawCanvasBlended(OCanvasImp* source, const ORect& rect, const OPoint& point, uint8_t alpha)
        = 0;
    virtual void drawCanvasRect(OCanvasImp* source, const ORect& rect, const ORect& sourceRect) = 0;
    virtual void drawBitmapPlain(OBitmapImp* bitmap, const ORect& rect, const OPoint& point) = 0;
    virtual void drawBitmapKeyed(
        OBitmapImp* bitmap, const ORect& rect, const OPoint& point, const OColor& key)
        = 0;
    virtual void drawBitmapBlended(OBitmapImp* bitmap, const ORect& rect, const OPoint& point, uint8_t alpha)
        = 0;
    virtual void drawBitmapRect(OBitmapImp* bitmap, const ORect& rect, const ORect& sourceRect) = 0;
};
