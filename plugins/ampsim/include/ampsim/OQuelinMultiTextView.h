#pragma once
// The amp editors' value displays and the view over the whole editor that shows them. A
// display shows its parameter's value text in the bitmap font over its box and, on a double
// click, opens a field in which a value is typed (read by the display's text analyzer). The
// view shows the display of the control being dragged or hovered (at once: no hold after a
// drag), keeps the display whose field is open, and after a typed entry keeps that display
// for two seconds while its control is the one under the mouse (or, with none under it, the
// focused one). [main-thread]

#include <cstdint>

#include "gui/widgets/OMultiTextView.h"
#include "gui/widgets/OTextEdit.h"

namespace qb::ampsim {

class OQuelinMultiTextView;

class OPluginFontTextEditControl : public OFontTextEdit {
public:
    OPluginFontTextEditControl(OGuiEditor* editor, const ORect& rect, int32_t tag);

    // The view that shows the display (not owned); null: none.
    void setOwnerView(OQuelinMultiTextView* view) { ownerView_ = view; }
    OQuelinMultiTextView* getOwnerView() const { return ownerView_; }

    // Every press first drops the view's pinned display; an entry that ends pins this one.
    bool onBeginTracking(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onEndTracking(bool accept) override;

    // Input that the knob of the same tag passes on, the point in window coordinates. The
    // view keeps its displays disabled and shows them only now and then, so these take what
    // lies in the display's mouse rectangle whatever its state: a double click there opens
    // the field (the display becomes the editor's tracking pane). Results as the handlers'.
    bool takeMouseDown(OEvent& event, const OPoint& windowPoint, OMouseButtons buttons,
        OModifierKeys modifiers, uint32_t ticks);
    bool takeMouseMoved(OEvent& event, const OPoint& windowPoint, OMouseButtons buttons,
        OModifierKeys modifiers, uint32_t ticks);
    bool takeMouseUp(OEvent& event, const OPoint& windowPoint, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks);
    bool takeKeyDown(OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks);
    bool takeKeyRepeat(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks);
    bool takeKeyUp(OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks);

private:
    OQuelinMultiTextView* ownerView_ = nullptr;
};

class OQuelinMultiTextView : public OMultiTextView {
public:
    // How long a display stays after its entry ends.
    static constexpr uint32_t kPinMs = 2000;

    OQuelinMultiTextView(OGuiEditor* editor, const ORect& rect);

    // The display to keep (not owned); its two seconds start at the next idle.
    void pin(OControl* display);
    void dropPin() { pinned_ = nullptr; }
    OControl* getPinned() const { return pinned_; }
    // How long the shown display stays once its control is left: the pin time while a
    // display is pinned, else 0.
    int32_t getHoverDelay() const { return getHoldTime(); }

    void onIdle(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;

private:
    OControl* pinned_ = nullptr;
    bool pinStarted_ = false;
    uint32_t pinStart_ = 0;
};

} // namespace qb::ampsim
