#pragma once
// The amp editors' knobs. OQuelinAnimDial offers every press of the primary button to its
// companion, the value display of the same tag, first; while the companion holds the gesture
// (it opened its field), moves, release, keys and the tracking notifications go to it too.
// OCustomAnimDial leaves the area around that display alone (a press there is not taken, a
// move there changes nothing) and turns a drag into value steps of 20 pixels each, counting
// upward and rightward movement, in every knob mode of the host. [main-thread]

#include <cstdint>

#include "gui/widgets/ODial.h"

class OBitmap;

namespace qb::ampsim {

class OPluginFontTextEditControl;

class OQuelinAnimDial : public OAnimDial {
public:
    OQuelinAnimDial(OGuiEditor* editor, const ORect& rect, int32_t tag);

    // Not owned; null: none.
    void setCompanion(OPluginFontTextEditControl* companion) { companion_ = companion; }
    OPluginFontTextEditControl* getCompanion() const { return companion_; }
    // The companion took the last press.
    bool isForwarding() const { return forwarding_; }

    // A press starts a new gesture: nothing is passed on until the companion takes it (so the
    // press's own begin-tracking offer stays the dial's).
    bool dispatchMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onKeyDown(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    bool onKeyRepeat(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    bool onKeyUp(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    bool onBeginTracking(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onEndTracking(bool accept) override;

protected:
    // The dial's own handling of what the companion does not take.
    virtual bool dialMouseDown(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    virtual bool dialMouseMoved(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    virtual bool dialMouseUp(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);

private:
    OPluginFontTextEditControl* companion_ = nullptr;
    bool forwarding_ = false;
};

class OCustomAnimDial : public OQuelinAnimDial {
public:
    // Pixels of drag per value step.
    static constexpr int32_t kDragDivisor = 20;
    // What the value moves per step with the fine modifier held.
    static constexpr float kFineFactor = 0.25f;

    OCustomAnimDial(OGuiEditor* editor, const ORect& rect, int32_t tag);

    // A dial showing frames of the strip's frameHeight-high frames of bitmap (frame 0 at the
    // top), turning from startAngle to endAngle about centre (relative to its top-left).
    static OCustomAnimDial* createCustomAnimDial(OGuiEditor* editor, const ORect& rect, int32_t tag,
        OBitmap* bitmap, int32_t frames, int32_t frameHeight, int32_t startAngle, int32_t endAngle,
        const OPoint& centre);

    // In the space of the dial's rectangle.
    void setExclusionRects(const ORect& first, const ORect& second);
    void getExclusionRects(ORect& first, ORect& second) const;
    bool isExcluded(const OPoint& point) const;

protected:
    bool dialMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool dialMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // The release point ends the drag as a last move would: a drag is where it was let go,
    // however few of its moves the editor saw.
    bool dialMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;

private:
    void dragTo(const OPoint& point, OModifierKeys modifiers);

    ORect first_;
    ORect second_;
    float reference_ = 0.0f;
    int32_t distance_ = 0;
    OPoint last_;
    bool fine_ = false;
    bool dragging_ = false;
};

} // namespace qb::ampsim
