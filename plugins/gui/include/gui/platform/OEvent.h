#pragma once
// The input event that every handler of the editors receives: where the mouse is (in the
// receiving pane's coordinates), which buttons and modifier keys are down, the time and the
// double-click interval, and the cursor. It keeps an origin offset like the canvas and
// forwards everything else to its platform half, which it does not own. An event lives for
// one callback. [main-thread]

#include <cstdint>

#include "gui/platform/OEventImp.h"
#include "gui/platform/ORect.h"

class OEvent {
public:
    explicit OEvent(OEventImp* imp)
        : imp_(imp)
    {
    }
    virtual ~OEvent() { imp_ = nullptr; }
    OEvent(const OEvent&) = delete;
    OEvent& operator=(const OEvent&) = delete;

    virtual OEventImp* getImp() const { return imp_; }
    virtual void setOffset(const OPoint& offset) { offset_ = offset; }
    virtual void getOffset(OPoint& offset) const { offset = offset_; }
    // Window coordinates to the receiving pane's and back.
    virtual void toLocal(OPoint& point) const;
    virtual void toGlobal(OPoint& point) const;
    virtual void toLocalRect(ORect& rect) const;
    virtual void toGlobalRect(ORect& rect) const;
    // Local; also stored in point.
    virtual OPoint getMousePosition(OPoint& point);
    virtual OMouseButtons getMouseButtons();
    virtual OModifierKeys getModifiers();
    virtual uint32_t getTicks();
    // An override in milliseconds; 0 removes it.
    virtual void setDoubleClickTime(uint32_t ms) { doubleClickTime_ = ms; }
    // The override, or the platform's value without one.
    virtual uint32_t getDoubleClickTime();
    // The platform's answer (OEventImp::marksDoubleClicks).
    virtual bool marksDoubleClicks();
    virtual void setArrowCursor();
    // Kind 0 is the arrow; any other kind goes to the platform, which shows the arrow for
    // every kind but the hand.
    virtual void setCursor(OCursorKind kind);
    virtual void showCursor();
    virtual void hideCursor();
    // A local point.
    virtual void setMousePosition(const OPoint& point);
    // Local; also stored in point.
    virtual OPoint getCursorPosition(OPoint& point);
    virtual void setMouseInside(bool inside);
    virtual bool isMouseInside();

private:
    OEventImp* imp_;
    OPoint offset_;
    uint32_t doubleClickTime_ = 0;
};

// Sets an event's offset for the length of a handler: saves it at construction and puts it
// back when restored or destroyed, whatever the handler did to it.
class OEventStateSt {
public:
    explicit OEventStateSt(OEvent& event)
        : event_(&event)
    {
        event.getOffset(saved_);
    }
    ~OEventStateSt() { restore(); }
    OEventStateSt(const OEventStateSt&) = delete;
    OEventStateSt& operator=(const OEventStateSt&) = delete;
    void restore()
    {
        if (event_ != nullptr)
            event_->setOffset(saved_);
        event_ = nullptr;
    }

private:
    OEvent* event_;
    OPoint saved_;
};
