/*
 * Connects a plug-in editor window to a VST host. The host attaches the view to an X11 parent,
 * which starts the idle timer and opens the frame; from then on wheel, key and size calls are
 * forwarded to that frame, and each timer tick lets it idle. Edits made in the window go the other
 * way, to the controller. The host's plug frame is also offered to the run loop registry, and
 * offeredFrame_ remembers an accepted offer so that it can be withdrawn later.
 */
#include "sdk/vst/VSTGUIEditor.h"

#include <cstring>
#include <new>

#include "sdk/gui/CFrame.h"
#include "sdk/vst/CVSTGUITimer.h"
#include "sdk/vst/EditController.h"
#include "sdk/vst/RunLoopRegistry.h"

namespace Kolvarden::Vst {

namespace {
constexpr int32 kDefaultPeriodMs = 100;
constexpr int16 kSpaceKeyCode = 7;
} // namespace

VSTGUIEditor::VSTGUIEditor(EditController* controller, const ViewRect* size)
    : EditorView(controller, size)
    , timer_(new CVSTGUITimer(&timerPart_, kDefaultPeriodMs))
{
}

// The timer is stopped before its reference is dropped, because it was given the address of
// timerPart_, a part of this object.
VSTGUIEditor::~VSTGUIEditor()
{
    timer_->stop();
    timer_->release();
    if (offeredFrame_)
        RunLoopRegistry::withdraw(offeredFrame_);
}

tresult VSTGUIEditor::isPlatformTypeSupported(FIDString type)
{
    return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kInvalidArgument;
}

// Success needs a supported type and an opened window; the base class hears of the attachment only
// then. A failed attempt stops the timer unless it was already running beforehand.
tresult VSTGUIEditor::attached(void* parent, FIDString type)
{
    // Anything but an X11 window id would be taken for one.
    if (isPlatformTypeSupported(type) != kResultTrue)
        return kResultFalse;
    const bool ticking = timer_->isRunning(); // attached already: its frame keeps the timer
    timer_->start();
    tresult failure = kResultFalse;
    bool opened = false;
    try {
        opened = open(parent);
    } catch (const std::bad_alloc&) {
        // No exception leaves the view: what was made of the frame goes, and the host learns why.
        close();
        failure = kOutOfMemory;
    }
    if (!opened) {
        // The host must not keep an editor without a window.
        if (!ticking)
            timer_->stop();
        return failure;
    }
    if (frame) {
        const CRect& size = frame->bounds();
        // The view takes the size the frame really has, moved to the origin, before the host is
        // asked to resize to it.
        rect_ = { 0, 0, size.width(), size.height() };
        if (plugFrame_)
            plugFrame_->resizeView(this, &rect_);
    }
    return CPluginView::attached(parent, type);
}

tresult VSTGUIEditor::removed()
{
    timer_->stop();
    close();
    return CPluginView::removed();
}

// The host passes just a distance, so position and buttons are read from the frame.
tresult VSTGUIEditor::onWheel(float distance)
{
    if (!frame)
        return kResultFalse;
    CPoint where;
    frame->getMouseLocation(where);
    return frame->handleWheel(where, distance, frame->getMouseButtons()) ? kResultTrue : kResultFalse;
}

// The frame answers 1 for a key it used; any other answer is reported as kResultFalse, as it is
// for key releases.
tresult VSTGUIEditor::onKeyDown(char16 key, int16 keyCode, int16 modifiers)
{
    if (!frame)
        return kResultFalse;
    return frame->handleKeyDown(translateKey(key, keyCode, modifiers)) == 1 ? kResultTrue : kResultFalse;
}

tresult VSTGUIEditor::onKeyUp(char16 key, int16 keyCode, int16 modifiers)
{
    if (!frame)
        return kResultFalse;
    return frame->handleKeyUp(translateKey(key, keyCode, modifiers)) == 1 ? kResultTrue : kResultFalse;
}

tresult VSTGUIEditor::onSize(ViewRect* newSize)
{
    if (frame && newSize)
        frame->resizeWindow(newSize->getWidth(), newSize->getHeight());
    return CPluginView::onSize(newSize);
}

tresult VSTGUIEditor::setFrame(IPlugFrame* plugFrame)
{
    if (plugFrame != offeredFrame_) {
        if (offeredFrame_)
            RunLoopRegistry::withdraw(offeredFrame_);
        // A refused offer is stored as null, so there is nothing to withdraw and a later call with
        // the same frame offers it again.
        offeredFrame_ = plugFrame && RunLoopRegistry::offer(plugFrame, RunLoopRegistry::kPlugFrame)
            ? plugFrame
            : nullptr;
    }
    return CPluginView::setFrame(plugFrame);
}

// Host modes 1 and 2 pass through; any other value falls back to 0.
int32 VSTGUIEditor::getKnobMode() const
{
    const KnobMode mode = EditController::getHostKnobMode();
    return mode == 1 || mode == 2 ? mode : 0;
}

void VSTGUIEditor::beginEdit(int32 tag)
{
    if (controller_)
        controller_->hostBeginEdit(ParamID(tag));
}

void VSTGUIEditor::endEdit(int32 tag)
{
    if (controller_)
        controller_->hostEndEdit(ParamID(tag));
}

CMessageResult VSTGUIEditor::handleMessage(CBaseObject*, const char8* message)
{
    // This compares addresses, not text, so the sender has to pass kMsgTimer itself.
    if (message != kMsgTimer)
        return kMessageUnknown;
    if (frame)
        frame->idle();
    return kMessageNotified;
}

void VSTGUIEditor::setTimerPeriod(int32 milliseconds)
{
    timer_->setPeriod(milliseconds);
}

// Builds the frame's key record from the host's. The low byte of keyCode becomes virt in every
// case; a character is added if the host sent one or if it can be derived from the code.
VstKeyCode VSTGUIEditor::translateKey(char16 key, int16 keyCode, int16 modifiers)
{
    VstKeyCode code;
    code.virt = uint8(keyCode & 0xFF);
    char16 character = key;
    if (character == 0) {
        // Codes from 128 up stand for characters counted from '0': 128 gives 0x30 '0' and 177
        // gives 0x61 'a'. Code 208 would give 0x80, which the limit below drops.
        if (keyCode >= 128)
            character = char16(keyCode - 128 + 0x30);
        else if (keyCode == kSpaceKeyCode)
            character = 0x20;
    }
    // Only a character that is one byte in UTF-8 is passed on.
    if (character != 0 && character < 0x80)
        code.character = int32(int8(character));
    if (modifiers & 1)
        code.modifier |= 1;
    if (modifiers & 2)
        code.modifier |= 2;
    // The two upper bits change places: host bit 4 becomes 8 and host bit 8 becomes 4, while 1 and
    // 2 keep their values.
    if (modifiers & 4)
        code.modifier |= 8;
    if (modifiers & 8)
        code.modifier |= 4;
    return code;
}

} // namespace Kolvarden::Vst
