/*
 * Sets up a widget that holds one image label, placed at x 3, y 295.
 */
#include "app/mixer/HeadPhoneUnit.h"

#include "app/mixer/StripLabel.h"

namespace qb::app {

HeadPhoneUnit::HeadPhoneUnit(QWidget* parent, SetupData* setupData)
    : QWidget(parent)
    , setupData_(setupData)
{
    new StripLabel(this, QPoint(3, 295), QImage(QStringLiteral(":/images/qb_318_btn_hp.png")), true);
}

} // namespace qb::app
