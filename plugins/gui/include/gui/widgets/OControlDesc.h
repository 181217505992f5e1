#pragma once
// One row of a widget table: what an editor's buildControls turns into a configured widget
// and where it places it.

#include <cstdint>

struct OControlDesc {
    // Widget kinds 0..17; any other kind makes nothing.
    enum : int32_t {
        kPicture = 0,
        kPicture1 = 1,
        kAnimPicture = 2,
        kClickButton = 3,
        kAnimClickButton = 4,
        kAnimOnOffButton = 5,
        kAnimDial = 6,
        kAnimRotarySwitch = 7,
        kKnobSlider = 8,
        kAnimSlider = 9,
        kAnimSlideSwitch = 10,
        kAnimToggleSwitch = 11,
        kGroupButton = 12,
        kAsciiFontTextEdit = 13,
        kDrawTextEdit = 14,
        kAnimMatrixMenu = 15,
        kDrawMatrixMenu = 16,
        kPicture17 = 17,
    };
    // Placements: a meter, inside the hover text view (hover editors), else a control.
    enum : int32_t { kAsControl = 0, kAsMeter = 1, kInHoverText = 2 };

    int32_t kind = 0;
    int32_t tag = 0;
    int32_t placement = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    // Relative to the widget; applied when width and height are both non-zero.
    int32_t mouseX = 0, mouseY = 0, mouseWidth = 0, mouseHeight = 0;
    const char* bitmapName = nullptr;
    int32_t bitmapOffsetX = 0, bitmapOffsetY = 0;
    // Frames of the strip; for kinds 4 and 5 also the button style.
    int32_t frameCount = 0;
    const char* backBitmapName = nullptr;
    int32_t backOffsetX = 0, backOffsetY = 0;
    uint8_t textRed = 0, textGreen = 0, textBlue = 0;
    uint8_t textColorSet = 0;
    uint8_t backRed = 0, backGreen = 0, backBlue = 0;
    uint8_t backColorSet = 0;
    int32_t dialStartAngle = 0, dialEndAngle = 0;
    int32_t dialCenterX = 0, dialCenterY = 0;
    int32_t dialReversed = 0;
    int32_t handleWidth = 0, handleHeight = 0;
    int32_t sliderStyle = 0;
    int32_t toggleLow = 0, toggleHigh = 0;
    int32_t toggleStyle = 0;
    int32_t groupValue = 0;
    // Kind 13: the glyph size; kinds 14 and 16 take glyphHeight as the text size in pixels.
    int32_t glyphWidth = 0, glyphHeight = 0;
    // Text rectangle of text edits; applied when width and height are both non-zero.
    int32_t textX = 0, textY = 0, textWidth = 0, textHeight = 0;
    // 0 left, 1 centre, other right; always vertically centred.
    int32_t textAlign = 0;
    // 1 drag only, 2 double-click edit only, 3 both, other: no mouse.
    int32_t editMode = 0;
};
