#pragma once
// A point of the GUI framework, in pixels.

#include <cstdint>

struct OPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const OPoint&, const OPoint&) = default;
};
