#pragma once
// A toolkit bitmap: an image in memory, empty or loaded from the module's resources, drawn
// 1:1 onto a draw context. Holds the drawing start-up while it lives. [main-thread]

#include <memory>

#include "sdk/draw/Image.h"
#include "sdk/gui/CBaseObject.h"
#include "sdk/gui/CGraphicsTypes.h"

namespace Kolvarden {

class CDrawContext;

// Type 0: `id` is a numeric resource id (its low 16 bits); otherwise `name` is the name.
struct CResourceDescription {
    int32 type = 0;
    int32 id = 0;
    const char8* name = nullptr;

    static CResourceDescription byId(int32 id) { return { 0, id, nullptr }; }
    static CResourceDescription byName(const char8* name) { return { 1, 0, name }; }
};

class CBitmap : public CBaseObject {
public:
    // Width and height 0, no image: load one with loadDataResource.
    CBitmap();
    // A transparent image of that size.
    CBitmap(int32 width, int32 height);
    ~CBitmap() override;

    // drawAlphaBlend with 255.
    virtual void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = {});
    virtual void drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset = {});
    // Draws the part at `offset` with the size of rect at rect (moved by the context's
    // offset), its opacity scaled by alpha / 255. Nothing without an image or a surface.
    virtual void drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset, uint8 alpha);
    // Drops the image; width and height 0.
    virtual void dispose();
    // Loads a PNG of type "DATA" (else "BITMAP") from the module's resources. False, with
    // width and height 0, when there is none or it does not decode.
    virtual bool loadDataResource(const CResourceDescription& description);
    // dispose, then false.
    virtual bool clearImage();

    int32 getWidth() const { return width_; }
    int32 getHeight() const { return height_; }
    CColor getTransparentColor() const { return keyColor_; }
    void setTransparentColor(CColor color) { keyColor_ = color; }

    // The image, or null when there is none.
    qb::draw::Image* getGdiPlusBitmap() { return image_.isNull() ? nullptr : &image_; }

private:
    int32 width_ = 0;
    int32 height_ = 0;
    CColor keyColor_ = kTransparentCColor;
    qb::draw::Image image_;
};

} // namespace Kolvarden
