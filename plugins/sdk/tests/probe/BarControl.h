#pragma once
// A horizontal value bar: a dark track with a bar as long as the value, set by pressing and
// dragging across it. Each press is one edit (begin, a change per move, end). Used by the
// probe module's editor and by the frame's window tests.

#include <algorithm>

#include "sdk/gui/CControl.h"
#include "sdk/gui/CDrawContext.h"

namespace Kolvarden {

class BarControl : public CControl {
public:
    static constexpr CColor kTrack { 40, 40, 48, 255 };
    static constexpr CColor kBar { 230, 140, 30, 255 };

    BarControl(const CRect& size, CControlListener* listener, int32 tag)
        : CControl(size, listener, tag)
    {
    }
    void draw(CDrawContext* context) override
    {
        context->setFillColor(kTrack);
        context->drawRect(size_, kDrawFilled);
        const int32 length = int32(float(size_.width()) * std::clamp(value_, 0.0f, 1.0f) + 0.5f);
        if (length > 0) {
            context->setFillColor(kBar);
            context->drawRect(CRect(size_.left, size_.top, size_.left + length, size_.bottom), kDrawFilled);
        }
        setDirty(false);
    }
    CView* newCopy() const override { return new BarControl(*this); }

    // `where` is in the parent's coordinates.
    CMouseEventResult handleMouseDown(CPoint& where, const CButtonState& buttons) override
    {
        if (!(buttons & kLButton))
            return kMouseEventNotHandled;
        beginEdit();
        editing_ = true;
        track(where);
        return kMouseEventHandled;
    }
    CMouseEventResult handleMouseMove(CPoint& where, const CButtonState& buttons) override
    {
        if (editing_ && (buttons & kLButton))
            track(where);
        return kMouseEventHandled;
    }
    CMouseEventResult handleMouseUp(CPoint& where, const CButtonState&) override
    {
        if (!editing_)
            return kMouseEventNotHandled;
        track(where);
        editing_ = false;
        endEdit();
        return kMouseEventHandled;
    }

    int32 moves() const { return moves_; }

private:
    void track(const CPoint& where)
    {
        ++moves_;
        const float v
            = std::clamp(float(where.x - size_.left) / float(std::max(size_.width(), 1)), 0.0f, 1.0f);
        if (v == value_)
            return;
        setValue(v); // dirty until drawn: the frame's next idle shows it
        if (listener_)
            listener_->valueChanged(this);
    }
    bool editing_ = false;
    int32 moves_ = 0;
};

} // namespace Kolvarden
