#pragma once
// The EQ's response graph, drawn from the DSP core: the three bands and their sum over
// 20 Hz..20 kHz (logarithmic) and -20..+20 dB, with a handle per band. It is also an input:
// dragging a handle (Shift: one axis, chosen by the first movement; Alt: the Q), turning the
// wheel over one or using the arrow and page keys after that edits the band's gain, frequency
// or Q. Edits go out as value broadcasts framed by the messages 1 (edit begins) and 0 (edit
// ends), like any control's. The core is not owned and must outlive the graph. [main-thread]

#include <array>
#include <cstdint>
#include <vector>

#include "chstrip/editor/EditMessages.h"
#include "gui/platform/OColor.h"
#include "gui/widgets/OControl.h"

class OBitmap;

namespace qb::chstrip {

class Channel_Strip;

// What the graph asks the editor before it reacts to the pointer hovering over it.
class OHXAQ_GuideOwner {
public:
    virtual ~OHXAQ_GuideOwner() = default;
    virtual bool isAnyGuideOpen() const = 0;
};

class OHXAQ_EqGraph : public OControl {
public:
    // How a drag moves the band: both axes, one axis not yet chosen, gain only, frequency
    // only, Q.
    enum class DragMode { kFree, kAxisPending, kGainOnly, kFrequencyOnly, kQ };
    struct CurveStyle {
        OColor normal;
        OColor highlight;
        OColor inactive { 128, 128, 128 };
        uint8_t alpha = 255;
        int32_t lineWidth = 1;
    };

    OHXAQ_EqGraph(OGuiEditor* editor, const ORect& rect, int32_t tag);

    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
    // A press on a handle starts a drag; any other press is not taken.
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // Over a handle: a wheel edit of its gain; elsewhere not taken.
    bool onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks) override;
    // Page keys step the gain by 10, Up and Down by 1, Left and Right the frequency (the Q
    // after a Q drag) by 1, on the band last pointed at; other keys are not taken.
    bool onKeyDown(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    bool onKeyRepeat(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    // The release ends a keyboard edit.
    bool onKeyUp(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    // Hover: the handle under the pointer shows the hand and lights its curve.
    void onIdle(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // The framework's, then a redraw for the band parameters.
    void setValueByTag(int32_t tag, float value) override;
    // Also kept for the band edits, whatever the graph's tag.
    void setValueSource(OParameterStorageBase* storage) override;

    // In the space of the control's rectangle; also rebuilds the frequency cache.
    virtual void setGraphRect(const ORect& rect);
    virtual void getGraphRect(ORect& rect) const { rect = graphRect_; }
    virtual void setBitmaps(OBitmap* active, OBitmap* inactive);
    // band 0 the sum, 1 low, 2 mid, 3 high; others ignored.
    virtual void setCurveStyle(int32_t band, int32_t lineWidth, const OColor& normal, const OColor& highlight,
        const OColor& inactive, uint8_t alpha);
    // The handle's width and height; the frame an inactive graph's handles show.
    virtual void setHandleSize(const ORect& size, int32_t inactiveFrame);
    // Columns of frames: 0 normal, 1 highlighted; not owned.
    virtual void setHandleBitmaps(OBitmap* low, OBitmap* mid, OBitmap* high);
    virtual void setCore(Channel_Strip* core) { core_ = core; }
    Channel_Strip* getCore() const { return core_; }

    // Ends a drag in progress (message 0).
    virtual void endDrag();
    virtual bool isHovered(int32_t band) const { return band == hoveredBand_; }
    virtual bool isHighlighted(int32_t band) const;
    virtual int32_t getSelectedBand() const { return selectedBand_; }
    // Redraws on a change; -1 selects none.
    virtual void setSelectedBand(int32_t band);
    // Ends a keyboard edit without a message and forgets the band last pointed at.
    virtual void cancelHover();
    // Ends a wheel or keyboard edit (message 0 when asked and one ran) and forgets the band
    // last pointed at.
    virtual void endGuide(bool broadcast);
    virtual void buildFrequencyCache();
    virtual void freeFrequencyCache() { frequencies_.clear(); }
    // The cursor (only when it changes) and the hovered band (redraw when it changes).
    virtual void setHover(OEvent& event, bool on, int32_t band);
    virtual OColor getCurveColour(int32_t band) const;
    virtual void drawCurves(OCanvas& canvas);
    virtual void drawHandles(OCanvas& canvas);
    // Empty for bands other than 1..3.
    virtual void getHandleRect(int32_t band, ORect& rect) const;
    // Band 3, 2, then 1 whose handle grown by 2 pixels holds the point; -1 for none.
    virtual int32_t hitTestHandle(const OPoint& point) const;
    // Pixel conversions in the control's space; the plain ones ask the storage to read the
    // number as text (the device's notation when one is attached).
    virtual int32_t gainToY(double gain) const;
    virtual float yToGainPlain(int32_t parameter, int32_t y) const;
    virtual double yToGain(int32_t y) const;
    virtual int32_t freqToX(double frequency) const;
    virtual float xToFreqPlain(int32_t parameter, int32_t x) const;
    virtual double xToFreq(int32_t x) const;

    // State for tests and the editor.
    bool isDragging() const { return dragging_; }
    bool isKeyEditing() const { return keyEditing_; }
    bool isWheelEditing() const { return wheelEditing_; }
    int32_t getPointedBand() const { return pointedBand_; }
    DragMode getDragMode() const { return dragMode_; }
    OCursorKind getCursor() const { return cursor_; }
    const std::vector<double>& frequencyCache() const { return frequencies_; }

private:
    struct BandParameters {
        int32_t gain = -1;
        int32_t q = -1;
        int32_t frequency = -1;
    };
    static BandParameters parametersOf(int32_t band);
    void startValues();
    void modeFromModifiers(OModifierKeys modifiers, bool hasQ);
    // Plain limited to the parameter's range, broadcast when its normalized value differs.
    void broadcastPlain(int32_t parameter, float plain);
    float currentPlain(int32_t parameter) const;
    double deviceNumber(int32_t parameter) const;
    void drawLook(OCanvas& canvas, OBitmap* bitmap);
    void drawPolyline(OCanvas& canvas, int32_t band);

    ORect graphRect_;
    OBitmap* activeBitmap_ = nullptr;
    OBitmap* inactiveBitmap_ = nullptr;
    ORect handleSize_;
    int32_t inactiveHandleFrame_ = 0;
    std::array<OBitmap*, 3> handleBitmaps_ {};
    std::array<CurveStyle, 4> styles_;
    int32_t selectedBand_ = -1;
    int32_t hoveredBand_ = -1;
    int32_t pointedBand_ = -1;
    bool dragging_ = false;
    bool keyEditing_ = false;
    bool wheelEditing_ = false;
    DragMode dragMode_ = DragMode::kFree;
    DragMode lastDragMode_ = DragMode::kFree;
    OPoint pressPoint_;
    OPoint lastPoint_;
    BandParameters dragged_;
    double startGain_ = 0.0;
    double startFrequency_ = 0.0;
    float startQ_ = 0.0f;
    OCursorKind cursor_ = kOCursorArrow;
    Channel_Strip* core_ = nullptr;
    OParameterStorageBase* storage_ = nullptr;
    std::vector<double> frequencies_;
};

// A new graph with its settings; the caller hands it to the editor, then sets the core and
// the curve styles.
OHXAQ_EqGraph* createEqGraph(OGuiEditor* editor, const ORect& rect, const ORect& graphRect, int32_t tag,
    OBitmap* active, OBitmap* inactive, const ORect& handleSize, int32_t inactiveHandleFrame, OBitmap* low,
    OBitmap* mid, OBitmap* high);

} // namespace qb::chstrip
