// The headphone plate of the DAW-master area: a two-state picture, bound to nothing.
#pragma once

#include <QWidget>

namespace qb::app {

class SetupData;

class HeadPhoneUnit : public QWidget {
    Q_OBJECT
public:
    HeadPhoneUnit(QWidget* parent, SetupData* setupData);

private:
    SetupData* setupData_;
};

} // namespace qb::app
