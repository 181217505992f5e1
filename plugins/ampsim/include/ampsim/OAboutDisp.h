#pragma once
// About displays: a picture with text lines over it, composed once in an offscreen canvas of
// the display's size and copied on every paint; a click on it broadcasts its tag with 1.0.
// OAboutDisp draws its area's ground with a line on every odd row, the bitmap over it and
// "Version " with the full version; OAmpSimAboutDisp (the amp editors') the bitmap with the
// product line and the version, and the legal notice. Each line sits in a box as wide as its
// text and 20 pixels high that starts at its position, or is centred on it. [main-thread]

#include <memory>
#include <string>

#include "gui/platform/OColor.h"
#include "gui/widgets/OControl.h"

class OBitmap;
class OOffscreenCanvas;

namespace qb::ampsim {

class OAboutDisp : public OControl {
public:
    OAboutDisp(OGuiEditor* editor, const ORect& rect, int32_t tag);
    ~OAboutDisp() override;

    // A new rectangle drops the composed picture.
    void setRect(const ORect& rect) override;
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
    // Broadcasts (tag, 1.0) and notes the click; false (the display holds no mouse).
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;

    // Not owned (the editor's bitmaps); null draws no picture.
    void setBitmap(OBitmap* bitmap);
    // Relative to the display's top-left.
    void setTextPositions(const OPoint& first, const OPoint& second);
    void getTextPositions(OPoint& first, OPoint& second) const;
    void setCentred(bool centred);
    void setVersionText(const char* version);
    void setTextStyle(const char* font, int32_t size, const OColor& color);
    bool wasClicked() const { return clicked_; }
    // The picture is composed again at the next paint.
    void setContentDirty() { contentDirty_ = true; }

protected:
    // Draws the picture into the offscreen canvas, whose (0, 0) is the display's top-left.
    virtual void compose(OCanvas& canvas);
    // One line of text at a position (relative to the top-left) in the text style.
    void placeText(OCanvas& canvas, const std::string& text, const OPoint& at);
    OBitmap* bitmap() const { return bitmap_; }
    const OPoint& firstPosition() const { return first_; }
    const OPoint& secondPosition() const { return second_; }

private:
    OBitmap* bitmap_ = nullptr;
    OPoint first_;
    OPoint second_;
    bool centred_ = false;
    bool clicked_ = false;
    bool contentDirty_ = true;
    std::string version_;
    std::string font_ = "Arial";
    int32_t fontSize_ = 9;
    OColor textColor_ = kOWhite;
    std::unique_ptr<OOffscreenCanvas> picture_;
};

class OAmpSimAboutDisp : public OAboutDisp {
public:
    using OAboutDisp::OAboutDisp;
    // "Torvik Heritage Ver " and the short version on the first line, the notice on the second.
    void setTexts(const char* shortVersion, const char* legalNotice);
    const std::string& firstLine() const { return firstLine_; }
    const std::string& secondLine() const { return secondLine_; }

protected:
    void compose(OCanvas& canvas) override;

private:
    std::string firstLine_;
    std::string secondLine_;
};

} // namespace qb::ampsim
