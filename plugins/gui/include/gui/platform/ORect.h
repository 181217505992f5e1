#pragma once
// A rectangle of the GUI framework, in pixels; right and bottom are exclusive.

#include <cstdint>

#include "gui/platform/OPoint.h"

struct ORect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    // left <= x < right and top <= y < bottom.
    bool contains(const OPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    friend bool operator==(const ORect&, const ORect&) = default;
};
