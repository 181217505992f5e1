/*
 * Describes a font by name, size and style bits, and builds the drawing layer's font record from
 * them on first use. A setter that changes a value drops the record, so the next request builds it
 * anew. The module's standard fonts are also defined here and offered both one by one and as an
 * array.
 */
#include "sdk/gui/CFontDesc.h"

#include <iterator>

namespace Kolvarden {

CFontDesc::CFontDesc(const char8* name, int32 size, int32 style)
    : name_(name ? name : "")
    , size_(size)
    , style_(style)
{
}

CFontDesc::~CFontDesc() = default;

void CFontDesc::setName(const char8* name)
{
    // A null name stands for an empty one, as in the constructor, because a string cannot be
    // compared with a null pointer.
    const char8* n = name ? name : "";
    if (name_ == n)
        return;
    name_ = n;
    freePlatformFont();
}

void CFontDesc::setSize(int32 size)
{
    if (size != size_) {
        size_ = size;
        freePlatformFont();
    }
}

void CFontDesc::setStyle(int32 style)
{
    if (style != style_) {
        style_ = style;
        freePlatformFont();
    }
}

// The reference points into the cached record, so ask again after a setter rather than keep it.
const qb::draw::FontSpec& CFontDesc::platformFont()
{
    if (!platformFont_) {
        auto spec = std::make_unique<qb::draw::FontSpec>();
        spec->family = name_;
        spec->sizePx = static_cast<float>(size_);
        // Style is a set of bits, so bold and italic together set both fields.
        spec->bold = (style_ & kBoldFace) != 0;
        spec->italic = (style_ & kItalicFace) != 0;
        spec->underline = (style_ & kUnderlineFace) != 0;
        platformFont_ = std::move(spec);
    }
    return *platformFont_;
}

namespace {
// Module-wide objects: made when the module loads, gone when it unloads. Their count starts
// at 1 and is never given up, so references taken by contexts never destroy them.
CFontDesc gSystemFont("Arial", 12, 0);
CFontDesc gVeryBig("Arial", 18, 0);
CFontDesc gBig("Arial", 14, 0);
CFontDesc gNormal("Arial", 12, 0);
CFontDesc gSmall("Arial", 11, 0);
CFontDesc gSmaller("Arial", 10, 0);
CFontDesc gVerySmall("Arial", 9, 0);
CFontDesc gSymbol("Symbol", 13, 0);
CFontDesc* const gStandard[]
    = { &gSystemFont, &gVeryBig, &gBig, &gNormal, &gSmall, &gSmaller, &gVerySmall, &gSymbol };
} // namespace

// Only the pointers are constant: a setter called on one of these fonts changes it for every user.
// The system and normal fonts have equal values but are separate objects.
CFontDesc* const kSystemFont = &gSystemFont;
CFontDesc* const kNormalFontVeryBig = &gVeryBig;
CFontDesc* const kNormalFontBig = &gBig;
CFontDesc* const kNormalFont = &gNormal;
CFontDesc* const kNormalFontSmall = &gSmall;
CFontDesc* const kNormalFontSmaller = &gSmaller;
CFontDesc* const kNormalFontVerySmall = &gVerySmall;
CFontDesc* const kSymbolFont = &gSymbol;

CFontDesc* const* standardFonts(int32& count)
{
    // The array is static, so the caller gets its length and must not free it.
    count = static_cast<int32>(std::size(gStandard));
    return gStandard;
}

} // namespace Kolvarden
