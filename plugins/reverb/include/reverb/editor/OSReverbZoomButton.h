#pragma once
// The zoom-out and zoom-in buttons of the reverb graph: a press reports 1.0 under the
// button's tag at once, again after 500 ms held inside and then every 250 ms; the wheel and
// the step keys report the zoom-out (1001) or zoom-in (1002) tag. A strip of two frames per
// reverb type: released, pressed. [main-thread]

#include <cstdint>

#include "gui/widgets/OControl.h"
#include "gui/widgets/ODrawAnim.h"
#include "reverb/editor/OSReverbType.h"

class OBitmap;

namespace qb::reverb {

inline constexpr int32_t kTagZoomMenu = 1000;
inline constexpr int32_t kTagZoomOut = 1001;
inline constexpr int32_t kTagZoomIn = 1002;
inline constexpr int32_t kTagAutoZoom = 1003;

class OSReverbZoomButton : public OControl, public ODrawAnim, public OSReverbType {
public:
    static constexpr uint32_t kFirstRepeatMs = 500;
    static constexpr uint32_t kRepeatMs = 250;

    OSReverbZoomButton(OGuiEditor* editor, const ORect& rect, int32_t tag);

    // The strip of two frames per type; keeps the bitmap for setType.
    void setButtonStrip(OBitmap* bitmap, int32_t frameHeight);
    void setType(int32_t type) override;
    bool isPressed() const { return pressed_; }

    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override { onDraw(canvas, ticks); }
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks) override;
    bool onKeyDown(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    bool onKeyRepeat(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;

private:
    void setPressed(bool pressed);

    ReverbTypeStrip strip_;
    bool pressed_ = false;
    uint32_t lastReport_ = 0;
    uint32_t interval_ = 0;
};

} // namespace qb::reverb
