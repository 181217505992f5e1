#pragma once
// Font descriptions of the toolkit and its standard fonts. A description caches the back-end
// font made from it until its name changes, it is destroyed, or drawing shuts down
// (GDIPlusGlobals). [main-thread]

#include <memory>
#include <string>

#include "sdk/draw/TextEngine.h"
#include "sdk/gui/CBaseObject.h"

namespace Kolvarden {

enum : int32 { kBoldFace = 1, kItalicFace = 2, kUnderlineFace = 4 };

class CFontDesc : public CBaseObject {
public:
    // Count 1; copies the name (null gives an empty name).
    CFontDesc(const char8* name = nullptr, int32 size = 0, int32 style = 0);
    ~CFontDesc() override;

    const char8* getName() const { return name_.c_str(); }
    // Nothing when unchanged; otherwise replaces the name and drops the cached font.
    void setName(const char8* name);
    int32 getSize() const { return size_; }
    void setSize(int32 size);
    int32 getStyle() const { return style_; }
    void setStyle(int32 style);

    // The back-end font, made on first use.
    const qb::draw::FontSpec& platformFont();
    bool hasPlatformFont() const { return platformFont_ != nullptr; }
    void freePlatformFont() { platformFont_.reset(); }

private:
    std::string name_;
    int32 size_;
    int32 style_;
    std::unique_ptr<qb::draw::FontSpec> platformFont_;
};

// The module's standard fonts: the default font ("Arial" 12, the draw context's initial
// font), "Arial" 18, 14, 12, 11, 10 and 9, and "Symbol" 13, all style 0. They live as long
// as the module.
extern CFontDesc* const kSystemFont;
extern CFontDesc* const kNormalFontVeryBig;
extern CFontDesc* const kNormalFontBig;
extern CFontDesc* const kNormalFont;
extern CFontDesc* const kNormalFontSmall;
extern CFontDesc* const kNormalFontSmaller;
extern CFontDesc* const kNormalFontVerySmall;
extern CFontDesc* const kSymbolFont;
// The eight, for releasing their cached fonts together.
CFontDesc* const* standardFonts(int32& count);

} // namespace Kolvarden
