#pragma once
// Value types of the GUI toolkit: point, rectangle (edges included in touch and inside tests),
// colour, mouse-button and modifier state, key code, and the mouse and key result codes.

#include <algorithm>

#include "sdk/base/Types.h"

namespace Kolvarden {

struct CPoint {
    int32 x = 0;
    int32 y = 0;

    CPoint& offset(int32 dx, int32 dy)
    {
        x += dx;
        y += dy;
        return *this;
    }
    friend bool operator==(const CPoint&, const CPoint&) = default;
};

struct CRect {
    int32 left = 0;
    int32 top = 0;
    int32 right = 0;
    int32 bottom = 0;

    CRect() = default;
    CRect(int32 l, int32 t, int32 r, int32 b)
        : left(l)
        , top(t)
        , right(r)
        , bottom(b)
    {
    }

    int32 width() const { return right - left; }
    int32 height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    CRect& offset(int32 dx, int32 dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    CRect& moveTo(int32 x, int32 y) { return offset(x - left, y - top); }
    // The larger left and top and the smaller right and bottom; a right below left is raised
    // to left and a bottom below top to top.
    CRect& bound(const CRect& o)
    {
        left = std::max(left, o.left);
        top = std::max(top, o.top);
        right = std::min(right, o.right);
        bottom = std::min(bottom, o.bottom);
        if (right < left)
            right = left;
        if (bottom < top)
            bottom = top;
        return *this;
    }
    // Edges included.
    bool pointInside(const CPoint& p) const
    {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    // Edges included.
    bool rectOverlap(const CRect& o) const
    {
        return !(o.right < left || o.left > right || o.bottom < top || o.top > bottom);
    }
    friend bool operator==(const CRect&, const CRect&) = default;
};

// Stored in this order: red in the lowest byte of the packed value.
struct CColor {
    uint8 red = 0;
    uint8 green = 0;
    uint8 blue = 0;
    uint8 alpha = 255;

    // 0xAARRGGBB, as the drawing back-end takes colours.
    uint32 argb() const
    {
        return static_cast<uint32>(alpha) << 24 | static_cast<uint32>(red) << 16
            | static_cast<uint32>(green) << 8 | blue;
    }
    friend bool operator==(const CColor&, const CColor&) = default;
};

inline constexpr CColor kTransparentCColor { 255, 255, 255, 0 };
inline constexpr CColor kBlackCColor { 0, 0, 0, 255 };
inline constexpr CColor kWhiteCColor { 255, 255, 255, 255 };

// Button state bits.
using CButtonState = int32;
enum : CButtonState {
    kLButton = 1 << 1,
    kMButton = 1 << 2,
    kRButton = 1 << 3,
    kShift = 1 << 4,
    kControl = 1 << 5,
    kAlt = 1 << 6,
    kApple = 1 << 7, // never set on this platform
    kButton4 = 1 << 8,
    kButton5 = 1 << 9,
    kDoubleClick = 1 << 10,
};

// The toolkit's virtual keys (VstKeyCode::virt).
enum VirtualKey : uint8 {
    kVkBack = 1,
    kVkTab = 2,
    kVkReturn = 4,
    kVkEscape = 6,
    kVkSpace = 7,
    kVkEnd = 9,
    kVkHome = 10,
    kVkLeft = 11,
    kVkUp = 12,
    kVkRight = 13,
    kVkDown = 14,
    kVkPageUp = 15,
    kVkPageDown = 16,
    kVkEnter = 19,
    kVkDelete = 22,
    kVkNumpad0 = 24,
    kVkNumpad9 = 33,
    kVkMultiply = 34,
    kVkDivide = 39,
    kVkF1 = 40,
    kVkF12 = 51,
    kVkEquals = 57,
};

struct VstKeyCode {
    int32 character = 0; // ASCII or 0
    uint8 virt = 0; // host virtual key; 2 is Tab
    uint8 modifier = 0; // 1 Shift, 2 Alternate, 4 and 8 the command modifiers
    bool operator==(const VstKeyCode&) const = default;
};

using CMouseEventResult = int32;
enum : CMouseEventResult {
    kMouseEventNotImplemented = 0,
    kMouseEventHandled = 1,
    kMouseEventNotHandled = 2,
};

// Autosize flags of a view; the last two only on containers.
enum : int32 {
    kAutosizeLeft = 1,
    kAutosizeTop = 2,
    kAutosizeRight = 4,
    kAutosizeBottom = 8,
    kAutosizeColumn = 16,
    kAutosizeRow = 32,
};

enum class CMouseWheelAxis : int32 { kHorizontal = 0, kVertical = 1 };

} // namespace Kolvarden
