#pragma once
// The look of the strip-drawn widgets: their background, then one frame of their strip, both
// into the pane's draw rectangle. [main-thread]

#include <cstdint>

#include "gui/widgets/ODrawAnim.h"
#include "gui/widgets/ODrawBack.h"
#include "gui/widgets/OPane.h"

inline void oDrawAnimLook(OPane& pane, ODrawBack& back, ODrawAnim& anim, OCanvas& canvas, uint32_t ticks,
    int32_t frame, bool active)
{
    ORect r;
    pane.getDrawRect(r);
    if (active) {
        back.drawBack(canvas, ticks, r);
        anim.drawFrame(canvas, ticks, r, frame);
    } else {
        back.drawInactiveBack(canvas, ticks, r);
        anim.drawInactiveFrame(canvas, ticks, r, frame);
    }
}
