#pragma once
// Level displays: a control whose value is a meter level set by the editor, which takes no
// mouse input (it is created disabled). No ballistics: each drawing shows the value of that
// moment. OAnimVuMeter draws a background and frame trunc(value * frame count) of its strip.
// [main-thread]

#include "gui/widgets/OControl.h"
#include "gui/widgets/ODrawAnim.h"
#include "gui/widgets/ODrawBack.h"

class OVuMeter : public OControl {
public:
    OVuMeter(OGuiEditor* editor, const ORect& rect, int32_t tag);
};

class OAnimVuMeter : public OVuMeter, public ODrawBack, public ODrawAnim {
public:
    OAnimVuMeter(OGuiEditor* editor, const ORect& rect, int32_t tag);
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;

protected:
    // The frame a value shows with a strip of count frames (limited by the painter).
    virtual int32_t frameOf(float value, int32_t count) const;
};
