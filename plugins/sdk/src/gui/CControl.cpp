/*
 * Gives a view a value with a range and a default, and reports edits of it to a listener and to
 * the frame. Whether the control needs redrawing follows from comparing the value with the old
 * value as well as from the dirty flag. An edit runs as beginEdit, a change of value, then
 * endEdit, as checkDefaultValue shows.
 */
#include "sdk/gui/CControl.h"

#include <cmath>
#include <cstring>

#include "sdk/gui/CFrame.h"

namespace Kolvarden {

CControl::CControl(const CRect& size, CControlListener* listener, int32 tag, CBitmap* background)
    : CView(size)
    , listener_(listener)
    , tag_(tag)
{
    if (background)
        setBackground(background);
    mouseEnabled_ = true;
    transparent_ = false;
}

CControl::CControl(const CControl& other)
    : CView(other)
    , listener_(other.listener_)
    , tag_(other.tag_)
    , oldValue_(other.oldValue_)
    , defaultValue_(other.defaultValue_)
    , value_(other.value_)
    , min_(other.min_)
    , max_(other.max_)
    , wheelIncrement_(other.wheelIncrement_)
{
}

bool CControl::isDirty() const
{
    // A NaN on either side counts as a change, because it cannot be compared for equality.
    if (std::isnan(value_) || std::isnan(oldValue_) || value_ != oldValue_)
        return true;
    return dirty_;
}

void CControl::setDirty(bool state)
{
    dirty_ = state;
    // Forcing the dirty state stores an old value that is sure to differ: -1, or 0 when the value
    // is itself -1. Clearing it makes both equal.
    if (state)
        oldValue_ = value_ == -1.0f ? 0.0f : -1.0f;
    else
        oldValue_ = value_;
}

bool CControl::isTypeOf(const char8* name) const
{
    return std::strcmp(name, "CControl") == 0 || CView::isTypeOf(name);
}

void CControl::editorIdle()
{
    if (attached_ && frame_)
        frame_->editorIdle();
}

void CControl::bounceValue()
{
    if (value_ > max_)
        value_ = max_;
    else if (value_ < min_)
        value_ = min_;
}

bool CControl::checkDefaultValue(CButtonState buttons)
{
    // The match is exact, so a click with one more modifier held is left for normal handling.
    if (buttons != (kLButton | kControl))
        return false;
    beginEdit();
    setValue(getDefaultValue());
    if (isDirty() && listener_)
        listener_->valueChanged(this);
    endEdit();
    return true;
}

void CControl::beginEdit()
{
    if (listener_)
        listener_->controlBeginEdit(this);
    if (attached_ && frame_) {
        frame_->setFocusView(this);
        frame_->beginEdit(tag_);
    }
}

void CControl::endEdit()
{
    // The reverse order of beginEdit: the frame closes first and the listener last, so the two
    // notices nest.
    if (attached_ && frame_)
        frame_->endEdit(tag_);
    if (listener_)
        listener_->controlEndEdit(this);
}

void CControl::copyBackOffset()
{
    backOffset_ = { size_.left, size_.top };
}

} // namespace Kolvarden
