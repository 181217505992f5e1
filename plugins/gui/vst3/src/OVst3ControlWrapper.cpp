/*
 * Hosts a whole OGuiEditor inside one CControl. Drawing, mouse, wheel and key calls arrive here,
 * are translated, and go on to the editor with an OEvent built on the stack for that one call.
 * Input the editor refuses, and the release of a button or key, ends the open parameter edits
 * through the view. pressedKeys_ carries over between key calls and tells a first press from a
 * repeat.
 */
#include "gui/vst3/OVst3ControlWrapper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/platform/OCairoCanvasImp.h"
#include "gui/platform/OCanvas.h"
#include "gui/platform/OEvent.h"
#include "gui/vst3/FrameEventImp.h"
#include "gui/vst3/KeyTranslation.h"
#include "gui/vst3/OVst3EditorViewWrapper.h"
#include "gui/widgets/OGuiEditor.h"
#include "sdk/gui/CDrawContext.h"
#include "sdk/gui/CFrame.h"

namespace Kolvarden::Vst {

OVst3ControlWrapper::OVst3ControlWrapper(
    OGuiEditor* editor, const CRect& size, CControlListener* listener, int32 tag, CBitmap* background)
    : CControl(size, listener, tag, background)
    , editor_(editor)
{
}

// The copy points at the same editor and view as the original, so both drive one editor.
OVst3ControlWrapper::OVst3ControlWrapper(const OVst3ControlWrapper& other)
    : CControl(other)
    , editor_(other.editor_)
    , view_(other.view_)
    , pressedKeys_(other.pressedKeys_)
{
}

void OVst3ControlWrapper::endAllEdits()
{
    // view_ is not set by the main constructor; until setViewWrapper() is called there is nobody
    // to tell.
    if (view_ != nullptr)
        view_->endAllEditorEdits();
}

void OVst3ControlWrapper::draw(CDrawContext* context)
{
    drawEditor(context);
}

void OVst3ControlWrapper::drawRect(CDrawContext* context, const CRect&)
{
    // The update rectangle is ignored: a partial update draws the same as a full one.
    drawEditor(context);
}

void OVst3ControlWrapper::drawEditor(CDrawContext* context)
{
    if (editor_ == nullptr || context == nullptr || context->getFrame() == nullptr)
        return;
    // The editor sits at the frame's origin, so mouse positions can be passed to it without an
    // offset. The input handlers set this again before they use the editor.
    editor_->setPosition({});
    FrameWindow* window = context->getFrame()->getPlatformWindow();
    if (window == nullptr || !window->exists())
        return;
    FrameEventImp eventImp(context->getFrame());
    OEvent event(&eventImp);
    // The canvas draws on the platform window itself; the draw context serves only to find the
    // frame.
    OCairoOnscreenCanvasImp canvasImp(*window);
    OOnscreenCanvas canvas(&canvasImp);
    editor_->draw(canvas, event.getTicks(), {});
    // Reached only after a real draw. The early returns above leave the control dirty, so the
    // missed draw is not forgotten.
    setDirty(false);
}

CMouseEventResult OVst3ControlWrapper::handleMouseDown(CPoint& where, const CButtonState& buttons)
{
    editor_->setPosition({});
    // The host's knob mode: 0 circular, 1 relative circular, 2 linear; anything else is 0.
    const int32 knobMode = getFrame() != nullptr ? getFrame()->getKnobMode() : 0;
    editor_->setDialMode(knobMode == 1 || knobMode == 2 ? knobMode : 0);
    FrameEventImp imp(getFrame());
    OEvent event(&imp);
    if (editor_->onMouseDown(
            event, { where.x, where.y }, stateButtons(buttons), stateModifiers(buttons), event.getTicks()))
        return kMouseEventHandled;
    // Nobody took the press, so no drag follows: open edits end and the result asks for no move or
    // up events.
    endAllEdits();
    return kMouseDownHandledNoTracking;
}

CMouseEventResult OVst3ControlWrapper::handleMouseUp(CPoint& where, const CButtonState& buttons)
{
    editor_->setPosition({});
    FrameEventImp imp(getFrame());
    OEvent event(&imp);
    editor_->onMouseUp(
        event, { where.x, where.y }, stateButtons(buttons), stateModifiers(buttons), event.getTicks());
    // Comes after onMouseUp(), so a value the editor still sets on release falls inside the open
    // edit.
    endAllEdits();
    return kMouseEventHandled;
}

CMouseEventResult OVst3ControlWrapper::handleMouseMove(CPoint& where, const CButtonState& buttons)
{
    editor_->setPosition({});
    FrameEventImp imp(getFrame());
    OEvent event(&imp);
    // A drag keeps its edit open as long as the editor goes on taking the moves.
    if (!editor_->onMouseMoved(
            event, { where.x, where.y }, stateButtons(buttons), stateModifiers(buttons), event.getTicks()))
        endAllEdits();
    return kMouseEventHandled;
}

bool OVst3ControlWrapper::handleWheel(const CPoint& where, float distance, const CButtonState&)
{
    editor_->setPosition({});
    CFrame* frame = getFrame();
    if (frame == nullptr) {
        endAllEdits();
        return false;
    }
    FrameEventImp imp(frame);
    OEvent event(&imp);
    // The distance is cut toward zero: 1.7 becomes 1, and -0.6 becomes 0, which the editor still
    // receives.
    if (!editor_->onWheel(event, { where.x, where.y }, int32_t(std::trunc(distance)), event.getTicks())) {
        endAllEdits();
        return false;
    }
    return true;
}

int32 OVst3ControlWrapper::handleKeyDown(const VstKeyCode& key)
{
    editor_->setPosition({});
    bool handled = false;
    if (CFrame* frame = getFrame()) {
        FrameEventImp imp(frame);
        OEvent event(&imp);
        const char character = toCharacterCode(key);
        const OModifierKeys modifiers = keyModifiers(key);
        const int32_t number = toFrameworkVirtualKey(key);
        auto it = std::find(pressedKeys_.begin(), pressedKeys_.end(), key);
        // A key already on the list is being held, so this call is a repeat. Keys are listed only
        // when the editor took the press; a refused key therefore comes in as a new press each
        // time.
        if (it == pressedKeys_.end()) {
            handled = editor_->onKeyDown(event, character, modifiers, number, event.getTicks());
            if (handled)
                pressedKeys_.push_back(key);
        } else {
            handled = editor_->onKeyRepeat(event, character, modifiers, number, event.getTicks());
            // Once a repeat is refused the key is forgotten, and its next key down counts as a
            // press.
            if (!handled)
                pressedKeys_.erase(it);
        }
    }
    if (!handled)
        endAllEdits();
    return handled ? 1 : -1;
}

int32 OVst3ControlWrapper::handleKeyUp(const VstKeyCode& key)
{
    editor_->setPosition({});
    bool handled = false;
    if (CFrame* frame = getFrame()) {
        FrameEventImp imp(frame);
        OEvent event(&imp);
        auto it = std::find(pressedKeys_.begin(), pressedKeys_.end(), key);
        // The key leaves the list whether or not the editor takes the release, or its next press
        // would look like a repeat. A key that was never listed is still reported to the editor.
        if (it != pressedKeys_.end())
            pressedKeys_.erase(it);
        handled = editor_->onKeyUp(
            event, toCharacterCode(key), keyModifiers(key), toFrameworkVirtualKey(key), event.getTicks());
    }
    endAllEdits();
    return handled ? 1 : -1;
}

bool OVst3ControlWrapper::isTypeOf(const char8* name) const
{
    return std::strcmp(name, "OVst3ControlWrapper") == 0 || CControl::isTypeOf(name);
}

CView* OVst3ControlWrapper::newCopy() const
{
    return new OVst3ControlWrapper(*this);
}

} // namespace Kolvarden::Vst
