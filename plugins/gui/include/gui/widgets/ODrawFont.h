#pragma once
// Text painters in bitmap fonts. ODrawFont's bitmap is a vertical strip with one glyph per
// row in the order of a character list; ODrawAsciiFont's is a grid of 16 rows in which the
// glyph of byte c lies in column c / 16, row c % 16. Texts are not clipped beyond the pane's
// clip. [main-thread]

#include <array>
#include <cstdint>

#include "gui/platform/ORect.h"
#include "gui/widgets/OPainterRecords.h"

class OBitmap;
class OCanvas;

// Alignment of a bitmap-font text: horizontal 1 left, 2 centre, anything else right;
// vertical 8 top, 16 middle, anything else bottom.
struct OBitmapFontDesc {
    enum : int32_t { kNone = 0, kFont = 1 };
    int32_t kind = kNone;
    OBitmap* bitmap = nullptr;
    // At most 255 characters, always terminated; a character not in the list uses glyph 0.
    std::array<char, 256> characters {};
    int32_t glyphWidth = 0;
    int32_t glyphHeight = 0;
    int32_t align = 0;
    // Position of the first glyph in the bitmap.
    OPoint offset;
};

struct OAsciiFontDesc {
    enum : int32_t { kNone = 0, kFont = 1 };
    int32_t kind = kNone;
    OBitmap* bitmap = nullptr;
    int32_t glyphWidth = 0;
    int32_t glyphHeight = 0;
    int32_t align = 0;
    // Position of glyph 0 in the bitmap.
    OPoint offset;
};

class ODrawFont {
public:
    ODrawFont() = default;
    virtual ~ODrawFont() = default;

    // The character list is cut to 255 characters.
    virtual void setFont(OBitmap* bitmap, const char* characters, int32_t glyphWidth, int32_t glyphHeight,
        int32_t align, const OPoint& offset);
    virtual void setInactiveFont(OBitmap* bitmap, const char* characters, int32_t glyphWidth,
        int32_t glyphHeight, int32_t align, const OPoint& offset);
    virtual void setFontDesc(const OBitmapFontDesc& desc) { records_.active = desc; }
    virtual void setInactiveFontDesc(const OBitmapFontDesc& desc) { records_.inactive = desc; }
    virtual void getFontDesc(OBitmapFontDesc& desc) const { desc = records_.active; }
    virtual void getInactiveFontDesc(OBitmapFontDesc& desc) const { desc = records_.inactive; }
    virtual void selectNone() { records_.active.kind = OBitmapFontDesc::kNone; }
    virtual void selectFont() { records_.active.kind = OBitmapFontDesc::kFont; }
    virtual void selectInactiveNone() { records_.inactive.kind = OBitmapFontDesc::kNone; }
    virtual void selectInactiveFont() { records_.inactive.kind = OBitmapFontDesc::kFont; }
    virtual void drawText(OCanvas& canvas, uint32_t ticks, const ORect& rect, const char* text);
    virtual void drawInactiveText(OCanvas& canvas, uint32_t ticks, const ORect& rect, const char* text);

private:
    static void paint(const OBitmapFontDesc& d, OCanvas& canvas, const ORect& rect, const char* text);
    detail::OPainterRecords<OBitmapFontDesc> records_;
};

class ODrawAsciiFont {
public:
    ODrawAsciiFont() = default;
    virtual ~ODrawAsciiFont() = default;

    virtual void setFont(
        OBitmap* bitmap, int32_t glyphWidth, int32_t glyphHeight, int32_t align, const OPoint& offset);
    virtual void setInactiveFont(
        OBitmap* bitmap, int32_t glyphWidth, int32_t glyphHeight, int32_t align, const OPoint& offset);
    virtual void setFontDesc(const OAsciiFontDesc& desc) { records_.active = desc; }
    virtual void setInactiveFontDesc(const OAsciiFontDesc& desc) { records_.inactive = desc; }
    virtual void getFontDesc(OAsciiFontDesc& desc) const { desc = records_.active; }
    virtual void getInactiveFontDesc(OAsciiFontDesc& desc) const { desc = records_.inactive; }
    virtual void selectNone() { records_.active.kind = OAsciiFontDesc::kNone; }
    virtual void selectFont() { records_.active.kind = OAsciiFontDesc::kFont; }
    virtual void selectInactiveNone() { records_.inactive.kind = OAsciiFontDesc::kNone; }
    virtual void selectInactiveFont() { records_.inactive.kind = OAsciiFontDesc::kFont; }
    virtual void drawText(OCanvas& canvas, uint32_t ticks, const ORect& rect, const char* text);
    virtual void drawInactiveText(OCanvas& canvas, uint32_t ticks, const ORect& rect, const char* text);

private:
    static void paint(const OAsciiFontDesc& d, OCanvas& canvas, const ORect& rect, const char* text);
    detail::OPainterRecords<OAsciiFontDesc> records_;
};
