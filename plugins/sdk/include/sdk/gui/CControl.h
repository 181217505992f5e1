#pragma once
// A view with a normalised value, a tag and a listener. A control reads as dirty while its
// value differs from the value it was last drawn with. [main-thread]

#include "sdk/gui/CView.h"

namespace Kolvarden {

class CControl;

class CControlListener {
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CControl* control) = 0;
    // Non-zero ends the routing of the mouse-down that carried a modifier or other button.
    virtual int32 controlModifierClicked(CControl* control, CButtonState buttons)
    {
        (void)control;
        (void)buttons;
        return 0;
    }
    virtual void controlBeginEdit(CControl* control) { (void)control; }
    virtual void controlEndEdit(CControl* control) { (void)control; }
};

class CControl : public CView {
public:
    // The listener is not owned.
    CControl(const CRect& size, CControlListener* listener = nullptr, int32 tag = 0,
        CBitmap* background = nullptr);
    // Copies the value fields; starts without back offset.
    CControl(const CControl& other);

    void draw(CDrawContext* context) override = 0;
    // The value differs from the old value (or either is not a number), or the flag is set.
    bool isDirty() const override;
    // Setting makes the old value differ from the value; clearing makes them equal.
    void setDirty(bool state = true) override;
    bool isTypeOf(const char8* name) const override;
    CView* newCopy() const override = 0;

    virtual void editorIdle();
    virtual void setValue(float value) { value_ = value; }
    virtual float getValue() const { return value_; }
    virtual void setMin(float value) { min_ = value; }
    virtual float getMin() const { return min_; }
    virtual void setMax(float value) { max_ = value; }
    virtual float getMax() const { return max_; }
    virtual void setOldValue(float value) { oldValue_ = value; }
    virtual float getOldValue() const { return oldValue_; }
    virtual void setDefaultValue(float value) { defaultValue_ = value; }
    virtual float getDefaultValue() const { return defaultValue_; }
    // Clamps the value into [min, max].
    virtual void bounceValue();
    // Only for exactly left button + Control: resets to the default value, telling the
    // listener when it changed; true then.
    virtual bool checkDefaultValue(CButtonState buttons);
    virtual void setTag(int32 tag) { tag_ = tag; }
    virtual int32 getTag() const { return tag_; }
    virtual void beginEdit();
    virtual void endEdit();
    virtual CControlListener* getListener() const { return listener_; }
    virtual void setListener(CControlListener* listener) { listener_ = listener; }
    virtual void setBackOffset(const CPoint& offset) { backOffset_ = offset; }
    // The back offset becomes the top-left of the size.
    virtual void copyBackOffset();
    virtual void setWheelIncrement(float increment) { wheelIncrement_ = increment; }
    virtual float getWheelIncrement() const { return wheelIncrement_; }

    const CPoint& getBackOffset() const { return backOffset_; }

protected:
    CControlListener* listener_;
    int32 tag_;
    float oldValue_ = 1.0f;
    float defaultValue_ = 0.5f;
    float value_ = 0.0f;
    float min_ = 0.0f;
    float max_ = 1.0f;
    float wheelIncrement_ = 0.1f;
    CPoint backOffset_;
};

} // namespace Kolvarden
