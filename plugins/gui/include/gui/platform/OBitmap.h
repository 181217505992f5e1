#pragma once
// An image of an editor, held by name, with an optional transparent (key) colour. The bitmap
// owns its implementation; a bitmap whose image did not load has width and height 0 and draws
// nothing. [main-thread]

#include <cstdint>

#include "gui/platform/OColor.h"

class OBitmapImp {
public:
    virtual ~OBitmapImp() = default;
    virtual const char* getName() const = 0;
    virtual uint32_t getWidth() const = 0;
    virtual uint32_t getHeight() const = 0;
};

class OBitmap {
public:
    // Takes ownership of the implementation.
    explicit OBitmap(OBitmapImp* imp);
    virtual ~OBitmap();
    OBitmap(const OBitmap&) = delete;
    OBitmap& operator=(const OBitmap&) = delete;

    virtual OBitmapImp* getImp() const { return imp_; }
    // Stores the key colour and turns the key on.
    virtual void setTransparentColor(const OColor& color);
    virtual void getTransparentColor(OColor& color) const { color = transparentColor_; }
    // Turns the key on or off; the colour stays.
    virtual void setTransparent(bool on) { hasTransparentColor_ = on; }
    virtual bool hasTransparentColor() const { return hasTransparentColor_; }
    virtual const char* getName() const;
    virtual uint32_t getWidth() const;
    virtual uint32_t getHeight() const;

private:
    OBitmapImp* imp_;
    OColor transparentColor_ = kOMagenta;
    bool hasTransparentColor_ = false;
};
