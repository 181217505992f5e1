#pragma once
// Controls that only show their value: a picture never takes the mouse (it is created
// disabled). OBitmapPicture draws a background; OAnimPicture a background and the frame of
// its step index. [main-thread]

#include "gui/widgets/OControl.h"
#include "gui/widgets/ODrawAnim.h"
#include "gui/widgets/ODrawBack.h"

class OPicture : public OControl {
public:
    OPicture(OGuiEditor* editor, const ORect& rect, int32_t tag);
};

class OBitmapPicture : public OPicture, public ODrawBack {
public:
    OBitmapPicture(OGuiEditor* editor, const ORect& rect, int32_t tag);
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
};

// A picture whose step gives n steps shows one of n frames.
class OAnimPicture : public OPicture, public ODrawBack, public ODrawAnim {
public:
    OAnimPicture(OGuiEditor* editor, const ORect& rect, int32_t tag);
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
};
