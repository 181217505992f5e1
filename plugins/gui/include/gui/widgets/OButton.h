#pragma once
// Buttons. A click button sends 1 while pressed (optionally repeating while held inside, and
// optionally 0 at a release inside); an on/off button toggles, at the press or at the release
// as its mode says, and while pressed its value follows the pointer in and out. Like every
// control they only broadcast; the editor sets the value back. Repeats advance only on the
// mouse-moved calls the editor passes on while the button is held. [main-thread]

#include <array>
#include <cstdint>

#include "gui/widgets/OControl.h"
#include "gui/widgets/ODrawAnim.h"
#include "gui/widgets/ODrawBack.h"

class OButton : public OControl {
public:
    OButton(OGuiEditor* editor, const ORect& rect, int32_t tag);
};

class OClickButton : public OButton {
public:
    // Mode bits.
    enum : int32_t { kSendAtPress = 1, kZeroAtRelease = 2, kRepeat = 4 };

    OClickButton(OGuiEditor* editor, const ORect& rect, int32_t tag);
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // Without the primary button this is the release.
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    virtual void setMode(int32_t mode) { mode_ = mode; }
    virtual int32_t getMode() const { return mode_; }
    // Milliseconds.
    virtual void setInterval(int32_t ms) { repeatInterval_ = ms; }
    virtual int32_t getInterval() const { return repeatInterval_; }

private:
    int32_t mode_ = kSendAtPress;
    uint32_t lastRepeat_ = 0;
    int32_t repeatInterval_ = 200;
};

class OOnOffButton : public OButton {
public:
    // Mode bits: an off button turns on during the press, an on button turns off during the
    // press, an off button turns on at a release inside, an on button turns off at one.
    enum : int32_t { kOnAtPress = 1, kOffAtPress = 2, kOnAtRelease = 4, kOffAtRelease = 8 };

    OOnOffButton(OGuiEditor* editor, const ORect& rect, int32_t tag);
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    virtual void setMode(int32_t mode) { mode_ = mode; }
    virtual int32_t getMode() const { return mode_; }
    // The state the press turns to while the pointer is over the button, else the state at
    // the press.
    virtual bool stateUnderPointer(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);

private:
    void follow(bool state);

    int32_t mode_ = kOnAtPress | kOffAtRelease;
    bool onAtPress_ = false;
    bool targetState_ = true;
};

// A click button drawn as one background, without a pressed look.
class OBitmapClickButton : public OClickButton, public ODrawBack {
public:
    OBitmapClickButton(OGuiEditor* editor, const ORect& rect, int32_t tag);
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
};

// A click button drawn from a strip: the released frame, or the pressed one while a press
// has the pointer inside.
class OAnimClickButton : public OClickButton, public ODrawBack, public ODrawAnim {
public:
    OAnimClickButton(OGuiEditor* editor, const ORect& rect, int32_t tag);
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
    // Rows by the strip's frames: 0 (0, 1), 1 (0, 0), 2 (0, 1); others are ignored.
    virtual void useFramePreset(int32_t row);
    virtual void setFrames(int32_t released, int32_t pressed);
    virtual void useInactiveFramePreset(int32_t row);
    virtual void setInactiveFrames(int32_t released, int32_t pressed);

private:
    void track(bool inside);

    std::array<int32_t, 2> frames_ { 0, 1 };
    std::array<int32_t, 2> inactiveFrames_ { 0, 1 };
    int32_t pressed_ = 0;
};

// An on/off button drawn from a strip of up to four frames, one per state: 0 off, 1 pressed
// where the release leaves it on, 2 on, 3 pressed where the release leaves it off.
class OAnimOnOffButton : public OOnOffButton, public ODrawBack, public ODrawAnim {
public:
    OAnimOnOffButton(OGuiEditor* editor, const ORect& rect, int32_t tag);
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
    // Rows 0..4 by the strip's frames (see the frame table); others are ignored.
    virtual void useFramePreset(int32_t row);
    virtual void setFrames(int32_t off, int32_t pressedToOn, int32_t on, int32_t pressedToOff);
    virtual void useInactiveFramePreset(int32_t row);
    virtual void setInactiveFrames(int32_t off, int32_t pressedToOn, int32_t on, int32_t pressedToOff);
    // Only between presses; a state outside 0..3 means none. Every release clears it.
    virtual void setShownState(int32_t state);
    virtual int32_t getShownState() const { return shownState_; }
    // The state drawn now.
    int32_t drawnState() const;

private:
    std::array<int32_t, 4> frames_ { 0, 1, 2, 3 };
    std::array<int32_t, 4> inactiveFrames_ { 0, 1, 2, 3 };
    int32_t shownState_ = -1;
    int32_t insideState_ = -1;
    int32_t outsideState_ = -1;
};
