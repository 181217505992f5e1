/*
 * Holds a 32-bit ARGB cairo surface and moves pixels between it, PNG data and callers. Colours are
 * stored premultiplied by alpha, so decoding multiplies them in and color() and keyed() divide
 * them out again. Code that touches the memory through row() calls flush() first and markDirty()
 * afterwards, which keeps cairo in step and drops the cached keyed copy. An image that could not
 * be made has no surface, and failures are reported as such a null image or an empty string.
 */
#include "sdk/draw/Image.h"

#include <png.h>

#include "osal/OutputFile.h"

#include <cstring>
#include <vector>

namespace qb::draw {

namespace {

// Adding 127 rounds to the nearest value: 100 at alpha 128 gives 12927 / 255 = 50.
uint8_t premultiply(uint8_t c, uint8_t a)
{
    return static_cast<uint8_t>((c * a + 127) / 255);
}

// Reverses premultiply up to rounding: 50 at alpha 128 gives 12814 / 128 = 100, but 1 comes back
// as 2. The cap at 255 catches a colour larger than its alpha, as setPixel can store.
uint8_t unpremultiply(uint32_t c, uint32_t a)
{
    return a == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
}

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

Image::Image(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        // Cairo returns an error surface rather than null, and it still has to be destroyed.
        cairo_surface_destroy(s);
        return;
    }
    surface_ = s;
    width_ = width;
    height_ = height;
}

Image::~Image()
{
    if (surface_)
        cairo_surface_destroy(surface_);
}

Image::Image(Image&& other) noexcept
    : surface_(other.surface_)
    , width_(other.width_)
    , height_(other.height_)
    , keyed_(std::move(other.keyed_))
    , keyedRgb_(other.keyedRgb_)
{
    // Ownership has moved; without this both destructors would release the same surface.
    other.surface_ = nullptr;
    other.width_ = other.height_ = 0;
}

Image& Image::operator=(Image&& other) noexcept
{
    if (this != &other) {
        if (surface_)
            cairo_surface_destroy(surface_);
        surface_ = other.surface_;
        width_ = other.width_;
        height_ = other.height_;
        keyed_ = std::move(other.keyed_);
        keyedRgb_ = other.keyedRgb_;
        other.surface_ = nullptr;
        other.width_ = other.height_ = 0;
    }
    return *this;
}

Image Image::decodePng(std::span<const uint8_t> bytes)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || !png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        return {};
    // Refuse what no image surface can hold (cairo's limit is 32767 a side) before allocating.
    if (png.width == 0 || png.height == 0 || png.width > 32767 || png.height > 32767
        || static_cast<uint64_t>(png.width) * png.height > 64u * 1024 * 1024) {
        // Both sides can pass while the area does not: 32767 x 32767 is refused, 8192 x 8192 is
        // exactly the limit.
        png_image_free(&png);
        return {};
    }
    png.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> straight(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, straight.data(), 0, nullptr)) {
        png_image_free(&png);
        return {};
    }
    Image image(static_cast<int32_t>(png.width), static_cast<int32_t>(png.height));
    if (image.isNull())
        return {};
    image.flush();
    for (int32_t y = 0; y < image.height_; ++y) {
        const uint8_t* src = straight.data() + static_cast<size_t>(y) * png.width * 4;
        uint32_t* dst = image.row(y);
        for (int32_t x = 0; x < image.width_; ++x, src += 4) {
            // The bytes lie in the order blue, green, red, alpha, hence index 3 for alpha and 2
            // for red.
            const uint8_t a = src[3];
            dst[x] = static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(premultiply(src[2], a)) << 16
                | static_cast<uint32_t>(premultiply(src[1], a)) << 8 | premultiply(src[0], a);
        }
    }
    image.markDirty();
    return image;
}

bool Image::writePng(const std::string& path, std::string* error) const
{
    const std::string png = encodePng();
    // An empty text means success, and it is also stored in error, so a caller's older message is
    // overwritten.
    const std::string why = png.empty() ? "could not write " + path + ": the image could not be encoded."
                                        : qb::osal::writeOutputFile(path, png);
    if (error)
        *error = why;
    return why.empty();
}

std::string Image::encodePng() const
{
    std::string out;
    if (surface_ && cairo_surface_write_to_png_stream(surface_, appendToString, &out) != CAIRO_STATUS_SUCCESS)
        out.clear();
    return out;
}

uint32_t Image::pixel(int32_t x, int32_t y) const
{
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    return row(y)[x];
}

// The value is stored as given, so argb must already be premultiplied. Positions outside the image
// are ignored.
void Image::setPixel(int32_t x, int32_t y, uint32_t argb)
{
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    flush();
    row(y)[x] = argb;
    markDirty();
}

Color Image::color(int32_t x, int32_t y) const
{
    const uint32_t p = pixel(x, y);
    const uint32_t a = p >> 24;
    return { unpremultiply((p >> 16) & 0xFF, a), unpremultiply((p >> 8) & 0xFF, a),
        unpremultiply(p & 0xFF, a), static_cast<uint8_t>(a) };
}

uint32_t* Image::row(int32_t y)
{
    // The stride counts bytes and may exceed width * 4, so it is applied before the cast. The
    // caller must ensure a surface and a valid y.
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_)
        + static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_));
}

const uint32_t* Image::row(int32_t y) const
{
    return const_cast<Image*>(this)->row(y);
}

void Image::markDirty()
{
    keyed_.reset();
    if (surface_)
        cairo_surface_mark_dirty(surface_);
}

void Image::flush() const
{
    if (surface_)
        cairo_surface_flush(surface_);
}

// Returns a copy in which pixels of colour rgb are fully transparent. One copy is cached, so the
// reference ends with the next markDirty or a call with another colour.
const Image& Image::keyed(uint32_t rgb) const
{
    rgb &= 0xFFFFFF;
    if (keyed_ && keyedRgb_ == rgb)
        return *keyed_;
    auto out = std::make_unique<Image>(copy(bounds()));
    for (int32_t y = 0; y < out->height_; ++y) {
        uint32_t* p = out->row(y);
        for (int32_t x = 0; x < out->width_; ++x) {
            const uint32_t a = p[x] >> 24;
            if (a == 0)
                continue;
            // The key is a straight colour: 100 at alpha 128 is stored as 50 and would not match
            // without this step.
            const uint32_t straight = static_cast<uint32_t>(unpremultiply((p[x] >> 16) & 0xFF, a)) << 16
                | static_cast<uint32_t>(unpremultiply((p[x] >> 8) & 0xFF, a)) << 8
                | unpremultiply(p[x] & 0xFF, a);
            if (straight == rgb)
                p[x] = 0;
        }
    }
    out->markDirty();
    keyed_ = std::move(out);
    keyedRgb_ = rgb;
    return *keyed_;
}

Image Image::copy(const Rect& part) const
{
    // The result shrinks with the clipping: columns -5 to 10 of a wider image give 10 columns,
    // starting at 0.
    const Rect r = part.intersected(bounds());
    if (r.isEmpty())
        return {};
    Image out(r.width(), r.height());
    if (out.isNull())
        return out;
    flush();
    out.flush();
    // Row by row, because the two surfaces can have different strides.
    for (int32_t y = 0; y < r.height(); ++y)
        std::memcpy(out.row(y), row(r.top + y) + r.left, static_cast<size_t>(r.width()) * 4);
    out.markDirty();
    return out;
}

} // namespace qb::draw
