#pragma once
// Background painter: nothing, a part of a bitmap, an opaque colour or a colour with alpha.
// Mixed into widgets; the bitmap is not owned (the editor's bitmap collection keeps it).
// Setting a record does not make the pane dirty. [main-thread]

#include <cstdint>

#include "gui/platform/OColor.h"
#include "gui/platform/ORect.h"
#include "gui/widgets/OPainterRecords.h"

class OBitmap;
class OCanvas;

struct OBackDesc {
    enum : int32_t { kNone = 0, kBitmap = 1, kColor = 2, kColorAlpha = 3 };
    int32_t kind = kNone;
    OBitmap* bitmap = nullptr;
    // Top-left of the bitmap area that fills the destination (kBitmap).
    OPoint offset;
    OColor color;
    // 255 is opaque (kColorAlpha).
    uint8_t alpha = 0;
};

class ODrawBack {
public:
    ODrawBack() = default;
    virtual ~ODrawBack() = default;

    // Kind bitmap; colour and alpha stay.
    virtual void setBitmap(OBitmap* bitmap, const OPoint& offset);
    virtual void setInactiveBitmap(OBitmap* bitmap, const OPoint& offset);
    virtual void setColor(const OColor& color);
    virtual void setInactiveColor(const OColor& color);
    virtual void setColorAlpha(const OColor& color, int32_t alpha);
    virtual void setInactiveColorAlpha(const OColor& color, int32_t alpha);
    virtual void setBackDesc(const OBackDesc& desc) { records_.active = desc; }
    virtual void setInactiveBackDesc(const OBackDesc& desc) { records_.inactive = desc; }
    virtual void getBackDesc(OBackDesc& desc) const { desc = records_.active; }
    virtual void getInactiveBackDesc(OBackDesc& desc) const { desc = records_.inactive; }
    // Only the kind changes; the other fields stay for a later select.
    virtual void selectNone() { records_.active.kind = OBackDesc::kNone; }
    virtual void selectBitmap() { records_.active.kind = OBackDesc::kBitmap; }
    virtual void selectColor() { records_.active.kind = OBackDesc::kColor; }
    virtual void selectColorAlpha() { records_.active.kind = OBackDesc::kColorAlpha; }
    virtual void selectInactiveNone() { records_.inactive.kind = OBackDesc::kNone; }
    virtual void selectInactiveBitmap() { records_.inactive.kind = OBackDesc::kBitmap; }
    virtual void selectInactiveColor() { records_.inactive.kind = OBackDesc::kColor; }
    virtual void selectInactiveColorAlpha() { records_.inactive.kind = OBackDesc::kColorAlpha; }
    virtual void drawBack(OCanvas& canvas, uint32_t ticks, const ORect& rect);
    virtual void drawInactiveBack(OCanvas& canvas, uint32_t ticks, const ORect& rect);

private:
    static void paint(const OBackDesc& d, OCanvas& canvas, const ORect& rect);
    detail::OPainterRecords<OBackDesc> records_;
};
