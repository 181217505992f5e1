/*
 * Decides which of several value displays is visible, and lets a display handle events that a knob
 * passes to it. While a field is open, onIdle shows that display alone. Ending the edit pins it,
 * and onIdle then keeps it up for at most kPinMs, as long as the pointer or the focus is on a pane
 * with its tag. The take methods move window points into the display's space and call its ordinary
 * handlers.
 */
#include "ampsim/OQuelinMultiTextView.h"

#include "gui/widgets/OGuiEditor.h"

namespace qb::ampsim {

OPluginFontTextEditControl::OPluginFontTextEditControl(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OFontTextEdit(editor, rect, tag)
{
}

bool OPluginFontTextEditControl::onBeginTracking(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    const bool opened = OFontTextEdit::onBeginTracking(event, point, buttons, modifiers, ticks);
    // The pin goes whether or not the field opened, so a press on one display ends the hold left
    // by an earlier edit.
    if (ownerView_ != nullptr)
        ownerView_->dropPin();
    return opened;
}

bool OPluginFontTextEditControl::onEndTracking(bool accept)
{
    // The view outlives its displays' edits: the pin is set after the value went out.
    OQuelinMultiTextView* view = ownerView_;
    const bool result = OFontTextEdit::onEndTracking(accept);
    if (view != nullptr)
        view->pin(this);
    return result;
}

bool OPluginFontTextEditControl::takeMouseDown(
    OEvent& event, const OPoint& windowPoint, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    ORect area;
    getMouseRect(area);
    OPoint origin;
    getGlobalOrigin(origin);
    // Returning false hands the press back to the knob, which then treats it as its own.
    if (!area.contains(windowPoint - origin))
        return false;
    // As the pane's own dispatch does, without asking whether the view shows the display.
    const bool isDouble = registerClick(event, windowPoint, buttons, ticks);
    // The double click flag follows registerClick alone; whatever the caller had set is
    // overwritten. This display opens its field on that flag.
    buttons = isDouble ? (buttons | kOMouseDoubleClick) : (buttons & ~kOMouseDoubleClick);
    const bool tracking = inOwnSpace(event, windowPoint,
        [&](const OPoint& p) { return onBeginTracking(event, p, buttons, modifiers, ticks); });
    if (tracking) {
        // The display, not the knob that passed the press on, becomes the tracking pane. The
        // view's onIdle relies on this to recognise an open field among its children.
        if (OGuiEditor* editor = getEditor())
            editor->setTrackingPane(this);
        return true;
    }
    return inOwnSpace(event, windowPoint,
        [&](const OPoint& p) { return onMouseDown(event, p, buttons, modifiers, ticks); });
}

bool OPluginFontTextEditControl::takeMouseMoved(
    OEvent& event, const OPoint& windowPoint, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // There is no area test as in takeMouseDown: once a press is taken, the display follows the
    // pointer outside its bounds too.
    buttons = withDoubleClickFlag(buttons);
    return inOwnSpace(event, windowPoint,
        [&](const OPoint& p) { return onMouseMoved(event, p, buttons, modifiers, ticks); });
}

bool OPluginFontTextEditControl::takeMouseUp(
    OEvent& event, const OPoint& windowPoint, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    buttons = withDoubleClickFlag(buttons);
    return inOwnSpace(
        event, windowPoint, [&](const OPoint& p) { return onMouseUp(event, p, buttons, modifiers, ticks); });
}

bool OPluginFontTextEditControl::takeKeyDown(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    // Keys carry no position, so an empty point is passed and the handler ignores it.
    return inOwnSpace(
        event, {}, [&](const OPoint&) { return onKeyDown(event, character, modifiers, keyCode, ticks); });
}

bool OPluginFontTextEditControl::takeKeyRepeat(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    return inOwnSpace(
        event, {}, [&](const OPoint&) { return onKeyRepeat(event, character, modifiers, keyCode, ticks); });
}

bool OPluginFontTextEditControl::takeKeyUp(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    return inOwnSpace(
        event, {}, [&](const OPoint&) { return onKeyUp(event, character, modifiers, keyCode, ticks); });
}

OQuelinMultiTextView::OQuelinMultiTextView(OGuiEditor* editor, const ORect& rect)
    : OMultiTextView(editor, rect)
{
    setHoldTime(0);
}

void OQuelinMultiTextView::pin(OControl* display)
{
    // No tick is at hand here, so the clock is only marked as not started; the next onIdle that
    // handles the pin starts it.
    pinned_ = display;
    pinStarted_ = false;
}

void OQuelinMultiTextView::onIdle(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    OGuiEditor* editor = getEditor();
    if (editor == nullptr)
        return;
    // A display whose field is open stays, whatever the mouse does meanwhile.
    if (OPane* tracking = editor->getTrackingPane(); tracking != nullptr && tracking->getParent() == this) {
        showOnly(tracking->getTag());
        return;
    }
    if (pinned_ != nullptr) {
        setHoldTime(int32_t(kPinMs));
        if (!pinStarted_) {
            // Ticks may wrap during the hold: a start of 4294967290 and a later tick of 10 measure
            // 16.
            pinStart_ = ticks;
            pinStarted_ = true;
        }
        OPane* hovered = editor->getHoverPane();
        // The focus pane counts only when nothing is hovered. Comparing tags and not panes lets
        // the knob hold its display as well as the display itself.
        OPane* over = hovered != nullptr ? hovered : editor->getFocusPane();
        const int32_t tag = pinned_->getTag();
        // Elapsed time in unsigned arithmetic, so a clock that wrapped still measures it.
        if (ticks - pinStart_ <= kPinMs && over != nullptr && over->getTag() == tag) {
            showOnly(tag);
            return;
        }
    }
    // Once the time is up or the pointer has left, the pin is gone for good, and coming back does
    // not revive it. The base view takes over with no hold time.
    pinned_ = nullptr;
    setHoldTime(0);
    OMultiTextView::onIdle(event, point, buttons, modifiers, ticks);
}

} // namespace qb::ampsim
