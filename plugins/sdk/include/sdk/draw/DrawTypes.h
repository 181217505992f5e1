#pragma once
// Value types of the drawing back-end that the toolkit's draw contexts and the GUI framework's
// canvas share: integer pixel geometry (right and bottom exclusive) and colours with alpha.

#include <algorithm>
#include <cstdint>

namespace qb::draw {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Pixels [left, right) x [top, bottom).
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    Rect moved(int32_t dx, int32_t dy) const { return { left + dx, top + dy, right + dx, bottom + dy }; }
    // The common part; an empty rectangle (possibly with right < left) when they do not meet.
    Rect intersected(const Rect& o) const
    {
        return { std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
            std::min(bottom, o.bottom) };
    }
    static Rect ofSize(int32_t x, int32_t y, int32_t w, int32_t h) { return { x, y, x + w, y + h }; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A colour with straight (not premultiplied) alpha; 255 is opaque.
struct Color {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;

    // 0xAARRGGBB.
    uint32_t argb() const
    {
        return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8
            | b;
    }
    static Color fromArgb(uint32_t v)
    {
        return { static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
            static_cast<uint8_t>(v >> 24) };
    }
    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace qb::draw
