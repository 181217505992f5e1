#pragma once
// The guide knob: the enlarged knob of a compressor or EQ parameter. Hidden while closed, it
// opens when its small knob is pressed, wheeled or stepped by a key, growing out of the small
// knob in 200 ms, takes the input while open and shrinks back when it closes: at the release
// of a press once fully open, when the pointer leaves it, or 2000 ms after the last wheel or
// key input that opened it. Opening and closing send the messages 1 and 0; a press held
// inside the centre circle changes nothing. States: closed (0), opening (1), closing (2),
// open (3). [main-thread]

#include <cstdint>

#include "gui/widgets/ODial.h"

class OBitmap;

namespace qb::chstrip {

class OHXAQ_FontTextEdit;
class OHXAQ_GuideLowerDial;

class OHXAQ_GuideUpperDial : public OAnimDial {
public:
    enum State : int32_t { kClosed = 0, kOpening = 1, kClosing = 2, kOpen = 3 };
    enum OpenedBy : int32_t { kByNone = 0, kByMouse = 1, kByWheel = 2, kByKey = 3 };
    static constexpr int32_t kTransitionMs = 200;

    OHXAQ_GuideUpperDial(OGuiEditor* editor, const ORect& rect, int32_t tag);

    // The value's frame stretched into the current rectangle, then the small knob's place
    // again at its own scale over its background.
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    void onMouseExit(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // Closed: the first notch only opens the guide.
    bool onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks) override;
    // Closed: a step key only opens the guide. Open: Enter, Escape and Return close it.
    bool onKeyDown(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    // The animation and the states' timing.
    void onIdle(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // Open: the circle inscribed in the rectangle while no button is down.
    bool hitTest(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // The knob turns around its own centre whatever size the rectangle has on the way.
    void setupGeometry(int32_t mode, bool grabbed, OVectorToDegree& geometry) override;

    bool isClosed() const { return state_ == kClosed; }
    // Also takes the small knob's background.
    virtual void setLowerDial(OHXAQ_GuideLowerDial* lower);
    // The small knob's value field and the guide's own; not owned, either may be null.
    virtual void setValueTexts(OHXAQ_FontTextEdit* lower, OHXAQ_FontTextEdit* guide);
    virtual int32_t getHoldTime() const { return holdTime_; }
    virtual void setHoldTime(int32_t ms) { holdTime_ = ms; }
    // Small: the small knob at topLeft; large: of size big, centred on it; the control takes
    // the small rectangle.
    virtual void setGeometry(const OPoint& topLeft, const OPoint& size, const OPoint& big);
    // Only while opening or open.
    virtual void closeIfOpen(bool broadcast);
    virtual void open(int32_t openedBy);
    virtual void close(bool broadcast);
    virtual void animate(uint32_t time);
    // Whether the point lies in the circle inscribed in rect (radius width / 2).
    virtual bool isInsideCircle(const ORect& rect, const OPoint& point) const;

    int32_t getState() const { return state_; }
    int32_t getOpenedBy() const { return openedBy_; }
    const ORect& smallRect() const { return small_; }
    const ORect& largeRect() const { return large_; }
    const ORect& innerRect() const { return inner_; }

private:
    void input(uint32_t ticks) { lastInput_ = ticks; }
    void drawLookOf(OCanvas& canvas, uint32_t ticks, bool active);

    ORect small_;
    ORect large_;
    ORect inner_;
    int32_t e_ = 0;
    int32_t g_ = 0;
    OPoint pressStart_;
    bool openedByPress_ = false;
    int32_t state_ = kClosed;
    int32_t openedBy_ = kByNone;
    uint32_t lastInput_ = 0;
    uint32_t animationStart_ = 0;
    int32_t holdTime_ = 2000;
    OHXAQ_GuideLowerDial* lower_ = nullptr;
    OHXAQ_FontTextEdit* lowerText_ = nullptr;
    OHXAQ_FontTextEdit* guideText_ = nullptr;
    OBitmap* lowerBackground_ = nullptr;
    OPoint lowerBackgroundOffset_;
};

} // namespace qb::chstrip
