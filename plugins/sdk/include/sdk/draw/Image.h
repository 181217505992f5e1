#pragma once
// A 32-bit image in memory: premultiplied ARGB, one uint32 per pixel (0xAARRGGBB), the layout
// of every drawing surface of the plug-in editors. A new image is transparent black. Images
// are move-only and used on the GUI thread only. [main-thread]

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "sdk/draw/DrawTypes.h"

namespace qb::draw {

class Image {
public:
    Image() = default;
    // A transparent image; sizes of 0 or less give an image without pixels (isNull).
    Image(int32_t width, int32_t height);
    ~Image();
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Decodes a PNG held in memory (any PNG colour type; alpha is premultiplied). A null image
    // when the bytes are not a PNG that can be decoded.
    static Image decodePng(std::span<const uint8_t> bytes);
    // Writes the image as an 8-bit RGBA PNG, in place of the file at path only once it is whole
    // (qb::osal::writeOutputFile); false, the old file as it was, with the reason in `error`
    // ("could not write PATH: REASON.").
    bool writePng(const std::string& path, std::string* error = nullptr) const;
    // The PNG file as bytes (empty on failure).
    std::string encodePng() const;

    bool isNull() const { return surface_ == nullptr; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    Rect bounds() const { return { 0, 0, width_, height_ }; }

    // Premultiplied 0xAARRGGBB; 0 outside the image. Call flush() after cairo drawing first
    // (Painter does).
    uint32_t pixel(int32_t x, int32_t y) const;
    void setPixel(int32_t x, int32_t y, uint32_t argb);
    // The pixel un-premultiplied.
    Color color(int32_t x, int32_t y) const;
    uint32_t* row(int32_t y);
    const uint32_t* row(int32_t y) const;
    // Makes cairo's view and direct pixel access agree after writes through row().
    void markDirty();
    void flush() const;

    // The cairo surface, owned by the image; null for a null image.
    cairo_surface_t* surface() const { return surface_; }

    // This image with every pixel whose colour is exactly `rgb` (0xRRGGBB, compared
    // un-premultiplied, alpha ignored) made transparent. Cached per key, so drawing a strip
    // keyed repeatedly costs one copy; any write through this image drops the cache.
    const Image& keyed(uint32_t rgb) const;

    // Forgets derived copies (the keyed cache); painters call it after drawing into the image.
    void dropCaches() const { keyed_.reset(); }

    // A copy of a part of the image; the part is clipped to the image.
    Image copy(const Rect& part) const;

private:
    cairo_surface_t* surface_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    mutable std::unique_ptr<Image> keyed_;
    mutable uint32_t keyedRgb_ = 0;
};

} // namespace qb::draw
