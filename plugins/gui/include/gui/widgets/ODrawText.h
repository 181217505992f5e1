/*
 * Holds an active and an inactive text style; the string to paint comes with the draw call and has
 * no place in the record. Whole records can be copied in and out, while the select calls switch
 * only the kind. The stock size and the named family and size have separate fields, so one record
 * can carry both fonts and flip between them, sharing colour, alignment and style.
 */
#pragma once
// Text painter: a text in a stock or a named canvas font. [main-thread]

#include <array>
#include <cstdint>

#include "gui/platform/OColor.h"
#include "gui/platform/ORect.h"
#include "gui/widgets/OPainterRecords.h"

class OCanvas;

struct OTextDesc {
    enum : int32_t { kNone = 0, kStockFont = 1, kNamedFont = 2 };
    int32_t kind = kNone;
    OColor color;
    // OTextAlign flags.
    int32_t align = 0;
    // OStockFontSize index 0..4 (kStockFont).
    int32_t stockSize = 0;
    // Family, at most 255 bytes, always terminated (kNamedFont).
    std::array<char, 256> fontName {};
    // Pixels (kNamedFont).
    int32_t fontSize = 0;
    // OFontStyle flags.
    int32_t style = 0;
};

class ODrawText {
public:
    ODrawText() = default;
    virtual ~ODrawText() = default;

    virtual void setStockText(const OColor& color, int32_t align, int32_t stockSize, int32_t style);
    virtual void setInactiveStockText(const OColor& color, int32_t align, int32_t stockSize, int32_t style);
    // The name is cut to 255 bytes.
    virtual void setNamedText(
        const OColor& color, int32_t align, const char* fontName, int32_t size, int32_t style);
    virtual void setInactiveNamedText(
        const OColor& color, int32_t align, const char* fontName, int32_t size, int32_t style);
    // Copies the record as it is, fontName included, without the cut that setNamedText makes, so
    // the caller's array must already be terminated.
    virtual void setTextDesc(const OTextDesc& desc) { records_.active = desc; }
    virtual void setInactiveTextDesc(const OTextDesc& desc) { records_.inactive = desc; }
    virtual void getTextDesc(OTextDesc& desc) const { desc = records_.active; }
    virtual void getInactiveTextDesc(OTextDesc& desc) const { desc = records_.inactive; }
    virtual void selectNone() { records_.active.kind = OTextDesc::kNone; }
    virtual void selectStockFont() { records_.active.kind = OTextDesc::kStockFont; }
    // Takes up the fontName and fontSize already in the record; in a new record fontSize is 0, so
    // these need filling first.
    virtual void selectNamedFont() { records_.active.kind = OTextDesc::kNamedFont; }
    virtual void selectInactiveNone() { records_.inactive.kind = OTextDesc::kNone; }
    virtual void selectInactiveStockFont() { records_.inactive.kind = OTextDesc::kStockFont; }
    virtual void selectInactiveNamedFont() { records_.inactive.kind = OTextDesc::kNamedFont; }
    virtual void drawText(OCanvas& canvas, uint32_t ticks, const ORect& rect, const char* text);
    virtual void drawInactiveText(OCanvas& canvas, uint32_t ticks, const ORect& rect, const char* text);

private:
    // Static, so it cannot reach records_ and the caller has to pass the active or the inactive
    // record.
    static void paint(const OTextDesc& d, OCanvas& canvas, const ORect& rect, const char* text);
    detail::OPainterRecords<OTextDesc> records_;
};
