/*
 * Owns one platform bitmap and forwards name and size to it; without one the name is empty and
 * both sizes are 0.
 */
#include "gui/platform/OBitmap.h"

OBitmap::OBitmap(OBitmapImp* imp)
    : imp_(imp)
{
}

OBitmap::~OBitmap()
{
    delete imp_;
}

void OBitmap::setTransparentColor(const OColor& color)
{
    transparentColor_ = color;
    hasTransparentColor_ = true;
}

const char* OBitmap::getName() const
{
    return imp_ ? imp_->getName() : "";
}

uint32_t OBitmap::getWidth() const
{
    return imp_ ? imp_->getWidth() : 0;
}

uint32_t OBitmap::getHeight() const
{
    return imp_ ? imp_->getHeight() : 0;
}
