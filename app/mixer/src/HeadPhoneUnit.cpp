#include "app/mixer/HeadPhoneUnit.h"

#include "app/console/LabelController.h"

namespace qb::app {

HeadPhoneUnit::HeadPhoneUnit(QWidget* parent, SetupData* setupData)
    : QWidget(parent)
    , setupData_(setupData)
{
    new LabelController(this, QPoint(3, 295), QStringLiteral(":/images/qb_318_btn_hp.png"), true);
}

} // namespace qb::app
