/*
 * Keeps two records of how a slider handle looks, one active and one inactive, which the inline
 * setters, getters and select calls address separately. A select call changes the kind alone, so
 * bitmap and offset survive selectNone and are there again after selectBitmap. Painting goes
 * through a static helper that works from the record it is handed.
 */
#pragma once
// Handle painter of sliders: a part of a bitmap. [main-thread]

#include <cstdint>

#include "gui/platform/ORect.h"
#include "gui/widgets/OPainterRecords.h"

class OBitmap;
class OCanvas;

struct OKnobDesc {
    enum : int32_t { kNone = 0, kBitmap = 1 };
    int32_t kind = kNone;
    // Copying a record copies this pointer, not the bitmap, so the bitmap must stay alive while a
    // record can still be painted.
    OBitmap* bitmap = nullptr;
    OPoint offset;
};

class ODrawKnob {
public:
    ODrawKnob() = default;
    virtual ~ODrawKnob() = default;

    virtual void setKnob(OBitmap* bitmap, const OPoint& offset);
    virtual void setInactiveKnob(OBitmap* bitmap, const OPoint& offset);
    virtual void setKnobDesc(const OKnobDesc& desc) { records_.active = desc; }
    virtual void setInactiveKnobDesc(const OKnobDesc& desc) { records_.inactive = desc; }
    virtual void getKnobDesc(OKnobDesc& desc) const { desc = records_.active; }
    virtual void getInactiveKnobDesc(OKnobDesc& desc) const { desc = records_.inactive; }
    virtual void selectNone() { records_.active.kind = OKnobDesc::kNone; }
    virtual void selectBitmap() { records_.active.kind = OKnobDesc::kBitmap; }
    virtual void selectInactiveNone() { records_.inactive.kind = OKnobDesc::kNone; }
    virtual void selectInactiveBitmap() { records_.inactive.kind = OKnobDesc::kBitmap; }
    virtual void drawKnob(OCanvas& canvas, uint32_t ticks, const ORect& rect);
    virtual void drawInactiveKnob(OCanvas& canvas, uint32_t ticks, const ORect& rect);

private:
    static void paint(const OKnobDesc& d, OCanvas& canvas, const ORect& rect);
    detail::OPainterRecords<OKnobDesc> records_;
};
