#pragma once
// The about display of the effect editors: a background bitmap with two text lines (for
// example the product line with its version and a notice line), in "Arial", left aligned and
// vertically centred in their rectangles. The lines are drawn only while the first one is
// set. It looks the same inactive. [main-thread]

#include <array>

#include "gui/platform/OColor.h"
#include "gui/widgets/OPicture.h"

class HXAQ_AboutPicture : public OBitmapPicture {
public:
    // Line 1's rectangle starts as the picture's rectangle; line 2's is empty.
    HXAQ_AboutPicture(OGuiEditor* editor, const ORect& rect, int32_t tag);

    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;

    // UTF-8, cut to 255 bytes; null clears the line.
    virtual void setLine1(const char* text);
    // Relative to the picture's top-left.
    virtual void setLine1Rect(const ORect& rect);
    virtual void setLine2(const char* text);
    virtual void setLine2Rect(const ORect& rect);
    // Pixels.
    virtual void setFontSize(int32_t size) { fontSize_ = size; }
    virtual void setTextColor(const OColor& color) { textColor_ = color; }

    const char* getLine1() const { return line1_.data(); }
    const char* getLine2() const { return line2_.data(); }

private:
    ORect moved(const ORect& rect) const;

    std::array<char, 256> line1_ {};
    ORect line1Rect_;
    std::array<char, 256> line2_ {};
    ORect line2Rect_;
    int32_t fontSize_ = 8;
    OColor textColor_ = kOWhite;
};
