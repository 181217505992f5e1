/*
 * Holds one decoded image together with its size and paints it through the painter of a draw
 * context. Loading looks up an embedded resource by number or name, reads its bytes through a
 * stream and decodes them as PNG. Plain and transparent drawing both end in the alpha-blend
 * method, at full alpha. Each constructor here takes a GDIPlusGlobals reference, and the
 * destructor gives it back after the image is dropped.
 */
#include "sdk/gui/CBitmap.h"

#include <string>
#include <vector>

#include "sdk/draw/ResourceTable.h"
#include "sdk/gui/CDrawContext.h"
#include "sdk/gui/GDIPlusGlobals.h"
#include "sdk/gui/ResourceStream.h"

namespace Kolvarden {

namespace {

// Type 0 means a numeric id: its low 16 bits become "#" plus the decimal number, so id 0x10005 is
// looked up as "#5". Other types go by name, and a null name finds nothing.
const qb::draw::ResourceEntry* findResource(const char* type, const CResourceDescription& d)
{
    const qb::draw::ResourceTable& table = qb::draw::moduleResources();
    if (d.type == 0)
        return table.find(type, "#" + std::to_string(d.id & 0xFFFF));
    return d.name ? table.find(type, d.name) : nullptr;
}

// Reads the whole resource through its stream, as the decoder is fed.
qb::draw::Image decodeThroughStream(const qb::draw::ResourceEntry& entry)
{
    // The stream takes a 32-bit size, so a larger entry is refused rather than cut short by the
    // cast below.
    if (entry.size > UINT32_MAX)
        return {};
    auto* stream = new ResourceStream(entry.data, static_cast<uint32_t>(entry.size));
    STATSTG stat;
    stream->Stat(&stat, 0);
    std::vector<uint8_t> bytes(static_cast<size_t>(stat.cbSize));
    ULONG read = 0;
    const bool ok
        = bytes.empty() || stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read) == S_OK;
    // Released before the result is tested, so a failed read gives the stream back too.
    stream->Release();
    if (!ok)
        return {};
    return qb::draw::Image::decodePng(bytes);
}

} // namespace

CBitmap::CBitmap()
{
    GDIPlusGlobals::acquire();
}

CBitmap::CBitmap(int32 width, int32 height)
    : width_(width)
    , height_(height)
    , image_(width, height)
{
    GDIPlusGlobals::acquire();
}

CBitmap::~CBitmap()
{
    dispose();
    GDIPlusGlobals::release();
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    drawAlphaBlend(context, rect, offset, 255);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    drawAlphaBlend(context, rect, offset, 255);
}

// The rectangle is moved by the context's offset into surface coordinates: left 10 under an offset
// of 5 lands at 15. The offset argument goes to the painter unshifted.
void CBitmap::drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset, uint8 alpha)
{
    if (image_.isNull() || !context || !context->painter())
        return;
    const qb::draw::Rect dst = qb::draw::Rect::ofSize(
        rect.left + context->offset.x, rect.top + context->offset.y, rect.width(), rect.height());
    context->painter()->drawImage(image_, dst, { offset.x, offset.y }, alpha);
}

void CBitmap::dispose()
{
    image_ = qb::draw::Image();
    width_ = height_ = 0;
}

bool CBitmap::loadDataResource(const CResourceDescription& description)
{
    // The old image goes first, so a failed load leaves an empty bitmap of size 0 by 0.
    dispose();
    const qb::draw::ResourceEntry* entry = findResource("DATA", description);
    if (entry)
        image_ = decodeThroughStream(*entry);
    // BITMAP is tried both when there is no DATA entry and when the DATA entry does not decode.
    if (image_.isNull()) {
        entry = findResource("BITMAP", description);
        if (entry)
            image_ = decodeThroughStream(*entry);
    }
    if (image_.isNull())
        return false;
    width_ = image_.width();
    height_ = image_.height();
    return true;
}

bool CBitmap::clearImage()
{
    dispose();
    return false;
}

} // namespace Kolvarden
