/*
 * Draws one frame of a bitmap whose frames are stacked from top to bottom. Setters fill an active
 * and an inactive record, the two draw methods pick one of them, and paint does the work for both.
 * A plain strip gives the canvas just the frame's top-left corner, while a sized strip gives a
 * full source rectangle.
 */
#include "gui/widgets/ODrawAnim.h"

#include <algorithm>

#include "gui/platform/OCanvas.h"

namespace {

// Leaves frameWidth as it was; paint reads it for sized strips only.
void setStripOf(OAnimDesc& d, OBitmap* bitmap, int32_t count, int32_t height, const OPoint& offset)
{
    d.kind = OAnimDesc::kStrip;
    d.bitmap = bitmap;
    d.frameCount = count;
    d.frameHeight = height;
    d.offset = offset;
}

} // namespace

void ODrawAnim::setStrip(OBitmap* bitmap, int32_t frameCount, int32_t frameHeight, const OPoint& offset)
{
    setStripOf(records_.active, bitmap, frameCount, frameHeight, offset);
}

void ODrawAnim::setInactiveStrip(
    OBitmap* bitmap, int32_t frameCount, int32_t frameHeight, const OPoint& offset)
{
    setStripOf(records_.inactive, bitmap, frameCount, frameHeight, offset);
}

void ODrawAnim::setSizedStrip(
    OBitmap* bitmap, int32_t frameCount, int32_t frameWidth, int32_t frameHeight, const OPoint& offset)
{
    records_.active = { OAnimDesc::kSizedStrip, bitmap, frameCount, frameWidth, frameHeight, offset };
}

void ODrawAnim::setInactiveSizedStrip(
    OBitmap* bitmap, int32_t frameCount, int32_t frameWidth, int32_t frameHeight, const OPoint& offset)
{
    records_.inactive = { OAnimDesc::kSizedStrip, bitmap, frameCount, frameWidth, frameHeight, offset };
}

void ODrawAnim::drawFrame(OCanvas& canvas, uint32_t, const ORect& rect, int32_t frame)
{
    paint(records_.active, canvas, rect, frame);
}

void ODrawAnim::drawInactiveFrame(OCanvas& canvas, uint32_t, const ORect& rect, int32_t frame)
{
    paint(records_.inactive, canvas, rect, frame);
}

void ODrawAnim::paint(const OAnimDesc& d, OCanvas& canvas, const ORect& rect, int32_t frame)
{
    if (d.bitmap == nullptr)
        return;
    // The lower limit last: a strip without frames shows frame 0 rather than the area above
    // its first frame.
    frame = std::max(std::min(frame, d.frameCount - 1), 0);
    // A frame height of 0 stands for the height of the target rectangle. Frame 3 at height 40 then
    // starts at 120 plus the vertical offset.
    const int32_t h = d.frameHeight != 0 ? d.frameHeight : rect.height();
    const int32_t top = frame * h + d.offset.y;
    if (d.kind == OAnimDesc::kStrip) {
        canvas.drawBitmap(d.bitmap, rect, { d.offset.x, top });
    } else if (d.kind == OAnimDesc::kSizedStrip) {
        // The width falls back to the target rectangle in the same way when it is 0.
        const int32_t w = d.frameWidth != 0 ? d.frameWidth : rect.width();
        canvas.drawBitmapRect(d.bitmap, rect, { d.offset.x, top, d.offset.x + w, top + h });
    }
}
