#pragma once
// Frame painter: one frame of a strip of frames stacked vertically, frame 0 at the top.
// Frame indices are limited to the strip; which frame a value shows is the widget's
// business. [main-thread]

#include <cstdint>

#include "gui/platform/ORect.h"
#include "gui/widgets/OPainterRecords.h"

class OBitmap;
class OCanvas;

struct OAnimDesc {
    // kStrip copies a frame unscaled; kSizedStrip scales a frame of its own size into the
    // destination.
    enum : int32_t { kNone = 0, kStrip = 1, kSizedStrip = 2 };
    int32_t kind = kNone;
    OBitmap* bitmap = nullptr;
    // At least 1 when a bitmap is set.
    int32_t frameCount = 0;
    // 0 means the destination's width (kSizedStrip only).
    int32_t frameWidth = 0;
    // 0 means the destination's height.
    int32_t frameHeight = 0;
    // Top-left of frame 0 in the bitmap.
    OPoint offset;
};

class ODrawAnim {
public:
    ODrawAnim() = default;
    virtual ~ODrawAnim() = default;

    // Kind strip; the frame width stays as it was.
    virtual void setStrip(OBitmap* bitmap, int32_t frameCount, int32_t frameHeight, const OPoint& offset);
    virtual void setInactiveStrip(
        OBitmap* bitmap, int32_t frameCount, int32_t frameHeight, const OPoint& offset);
    virtual void setSizedStrip(
        OBitmap* bitmap, int32_t frameCount, int32_t frameWidth, int32_t frameHeight, const OPoint& offset);
    virtual void setInactiveSizedStrip(
        OBitmap* bitmap, int32_t frameCount, int32_t frameWidth, int32_t frameHeight, const OPoint& offset);
    virtual void setAnimDesc(const OAnimDesc& desc) { records_.active = desc; }
    virtual void setInactiveAnimDesc(const OAnimDesc& desc) { records_.inactive = desc; }
    virtual void getAnimDesc(OAnimDesc& desc) const { desc = records_.active; }
    virtual void getInactiveAnimDesc(OAnimDesc& desc) const { desc = records_.inactive; }
    virtual void selectNone() { records_.active.kind = OAnimDesc::kNone; }
    virtual void selectStrip() { records_.active.kind = OAnimDesc::kStrip; }
    virtual void selectSizedStrip() { records_.active.kind = OAnimDesc::kSizedStrip; }
    virtual void selectInactiveNone() { records_.inactive.kind = OAnimDesc::kNone; }
    virtual void selectInactiveStrip() { records_.inactive.kind = OAnimDesc::kStrip; }
    virtual void selectInactiveSizedStrip() { records_.inactive.kind = OAnimDesc::kSizedStrip; }
    // The frame is limited to 0..frameCount - 1.
    virtual void drawFrame(OCanvas& canvas, uint32_t ticks, const ORect& rect, int32_t frame);
    virtual void drawInactiveFrame(OCanvas& canvas, uint32_t ticks, const ORect& rect, int32_t frame);

    // What the widgets turn values into frames with.
    int32_t frameCount() const { return records_.active.frameCount; }
    int32_t inactiveFrameCount() const { return records_.inactive.frameCount; }

private:
    static void paint(const OAnimDesc& d, OCanvas& canvas, const ORect& rect, int32_t frame);
    detail::OPainterRecords<OAnimDesc> records_;
};
