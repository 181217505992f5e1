#pragma once
// The channel strip's knob and meter strips hold several looks side by side as columns of
// the control's width: which one the active painter draws.

#include <cstdint>

#include "gui/widgets/ODrawAnim.h"

namespace qb::chstrip::detail {

// The active strip's source moved to column (column x width, 0).
inline void selectStripColumn(ODrawAnim& anim, int32_t column, int32_t width)
{
    OAnimDesc desc;
    anim.getAnimDesc(desc);
    desc.offset.x = column * width;
    anim.setAnimDesc(desc);
}

} // namespace qb::chstrip::detail
