#pragma once
// Colours of the GUI framework: red, green and blue; an opacity travels beside a colour
// where one is needed. Magenta is the default transparent (key) colour.

#include <cstdint>

struct OColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    // 0xRRGGBB.
    uint32_t rgb() const
    {
        return static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue;
    }
    friend bool operator==(const OColor&, const OColor&) = default;
};

inline constexpr OColor kOBlack { 0, 0, 0 };
inline constexpr OColor kOGrey { 128, 128, 128 };
inline constexpr OColor kOWhite { 255, 255, 255 };
inline constexpr OColor kORed { 255, 0, 0 };
inline constexpr OColor kOGreen { 0, 255, 0 };
inline constexpr OColor kOBlue { 0, 0, 255 };
inline constexpr OColor kOYellow { 255, 255, 0 };
inline constexpr OColor kOMagenta { 255, 0, 255 };
inline constexpr OColor kOCyan { 0, 255, 255 };
