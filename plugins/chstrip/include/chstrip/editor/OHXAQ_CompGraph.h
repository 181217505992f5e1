#pragma once
// The compressor's static transfer curve, drawn from the DSP core: input level across,
// output level up, both -60..0 dB, one curve point per pixel column of the graph rectangle.
// It only shows: it redraws when Drive, Ratio, Knee or the two offsets change. The core is
// not owned and must outlive the graph. [main-thread]

#include <cstdint>

#include "gui/platform/OColor.h"
#include "gui/widgets/OControl.h"

class OBitmap;

namespace qb::chstrip {

class Channel_Strip;

class OHXAQ_CompGraph : public OControl {
public:
    OHXAQ_CompGraph(OGuiEditor* editor, const ORect& rect, int32_t tag);

    // The background bitmap over the control, then the curve in the active or inactive colour.
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
    // The framework's, then a redraw for the parameters the curve depends on.
    void setValueByTag(int32_t tag, float value) override;

    // In the space of the control's rectangle.
    virtual void setGraphRect(const ORect& rect) { graphRect_ = rect; }
    virtual void getGraphRect(ORect& rect) const { rect = graphRect_; }
    // Not owned (the editor's bitmaps).
    virtual void setBitmaps(OBitmap* active, OBitmap* inactive);
    virtual void setColours(const OColor& active, const OColor& inactive);
    virtual void setLineWidth(int32_t width) { lineWidth_ = width; }
    virtual void setCore(Channel_Strip* core) { core_ = core; }
    Channel_Strip* getCore() const { return core_; }

    // Level (dB) to a pixel offset from the graph's left or top, and back.
    virtual int32_t levelToX(double level) const;
    virtual int32_t levelToY(double level) const;
    virtual double xToLevel(int32_t column) const;
    virtual double yToLevel(int32_t row) const;
    // The curve through every column, clipped to the graph rectangle.
    virtual void drawCurve(OCanvas& canvas, const OColor& colour);

private:
    void drawLookOf(OCanvas& canvas, OBitmap* bitmap, const OColor& colour);

    ORect graphRect_;
    OBitmap* activeBitmap_ = nullptr;
    OBitmap* inactiveBitmap_ = nullptr;
    OColor activeColour_ { 255, 255, 255 };
    OColor inactiveColour_ { 128, 128, 128 };
    int32_t lineWidth_ = 1;
    Channel_Strip* core_ = nullptr;
};

// A new graph with its settings; the caller hands it to the editor, then sets the core.
OHXAQ_CompGraph* createCompGraph(OGuiEditor* editor, const ORect& rect, int32_t tag, const ORect& graphRect,
    OBitmap* active, OBitmap* inactive, const OColor& activeColour, const OColor& inactiveColour,
    int32_t lineWidth);

} // namespace qb::chstrip
