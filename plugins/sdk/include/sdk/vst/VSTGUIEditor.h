#pragma once
// An editor view that hosts a toolkit frame inside the host's X11 window: it drives the frame
// with a periodic timer on the host's run loop, hands it the host's keys and wheel, resizes it
// with the view and reports edits to its controller. Subclasses make and destroy the frame in
// open and close. [main-thread]

#include "sdk/gui/CBaseObject.h"
#include "sdk/gui/CGraphicsTypes.h"
#include "sdk/gui/VSTGUIEditorInterface.h"
#include "sdk/vst/EditorView.h"

namespace Kolvarden {
class CVSTGUITimer;
}

namespace Kolvarden::Vst {

class VSTGUIEditor : public EditorView, public VSTGUIEditorInterface {
public:
    // A stopped 100 ms timer; no frame yet.
    explicit VSTGUIEditor(EditController* controller, const ViewRect* size = nullptr);
    // Releases the timer and the plug frame's run loop.
    ~VSTGUIEditor() override;

    // kResultTrue for "X11EmbedWindowID" only; kInvalidArgument for any other type.
    tresult isPlatformTypeSupported(FIDString type) override;
    // With the supported type: starts the timer and opens the frame in `parent` (an X11 window
    // id); the view takes the frame's size and asks the plug frame to resize to it. kResultFalse
    // (timer stopped, nothing kept) for another type or when the frame cannot be opened;
    // kOutOfMemory, the same way, when memory for the frame (its bitmaps, say) could not be had.
    tresult attached(void* parent, FIDString type) override;
    // Stops the timer and closes the frame.
    tresult removed() override;
    // The frame's answers at the pointer; kResultFalse without a frame.
    tresult onWheel(float distance) override;
    tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) override;
    tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) override;
    // Resizes an open frame first.
    tresult onSize(ViewRect* newSize) override;
    // Also offers the plug frame's run loop to the module's timers and window connection.
    tresult setFrame(IPlugFrame* frame) override;

    // The subclass makes the frame in the parent window (false when it cannot) and destroys it;
    // close also takes down a frame that open left half-made when an allocation failed in it.
    virtual bool open(void* parent) = 0;
    virtual void close() = 0;

    // VSTGUIEditorInterface
    int32 getKnobMode() const override;
    void beginEdit(int32 tag) override;
    void endEdit(int32 tag) override;

    // Timer ticks make the frame draw what changed.
    virtual CMessageResult handleMessage(CBaseObject* sender, const char8* message);
    void setTimerPeriod(int32 milliseconds);
    CVSTGUITimer* getTimer() const { return timer_; }

    // The host's key as the toolkit's key record: only 7-bit characters give a character; a
    // key without one gives a digit for host key codes from 128 and a space for code 7.
    static VstKeyCode translateKey(char16 key, int16 keyCode, int16 modifiers);

private:
    CBaseObjectPart<VSTGUIEditor> timerPart_ { *this };
    CVSTGUITimer* timer_;
    IPlugFrame* offeredFrame_ = nullptr;
};

} // namespace Kolvarden::Vst
