/*
 * Places two ChUnit strips, built with 0 and 2, side by side with a 2-pixel gap.
 */
#include "app/mixer/MixerArea.h"

#include "app/mixer/ChUnit.h"

namespace qb::app {

MixerArea::MixerArea(QWidget* parent, SetupData* setupData)
    : BaseArea(parent, setupData)
    , first_(new ChUnit(this, 0, setupData, QRect(0, 0, 100, 448), QString()))
    , second_(new ChUnit(this, 2, setupData, QRect(102, 0, 100, 448), QString()))
{
}

} // namespace qb::app
