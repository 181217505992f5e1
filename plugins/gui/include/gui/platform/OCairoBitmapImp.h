#pragma once
// A bitmap decoded from a "PNG" resource of a module's resource table; the name is found
// without regard to case. [main-thread]

#include <string>

#include "gui/platform/OBitmap.h"
#include "sdk/draw/Image.h"
#include "sdk/draw/ResourceTable.h"

class OCairoBitmapImp final : public OBitmapImp {
public:
    // The name is kept to its first 255 bytes. A missing resource or one that does not decode
    // gives an empty image. A null module means the calling module's own table.
    OCairoBitmapImp(const qb::draw::ResourceTable* module, const char* name);

    const char* getName() const override { return name_.c_str(); }
    uint32_t getWidth() const override { return static_cast<uint32_t>(image_.width()); }
    uint32_t getHeight() const override { return static_cast<uint32_t>(image_.height()); }
    // The decoded image (null when nothing loaded).
    const qb::draw::Image& getImage() const { return image_; }

private:
    qb::draw::Image image_;
    std::string name_;
};
