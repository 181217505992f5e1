// The right area of the mixer page: the DAW return, the master, the mix selector and the
// headphone plate on a black background.
#pragma once

#include "app/areas/BaseArea.h"

namespace qb::app {

class DawUnit;
class HeadPhoneUnit;
class MasterUnit;
class OutputUnit;
class SetupData;

class DawMasterArea : public BaseArea {
    Q_OBJECT
public:
    DawMasterArea(QWidget* parent, SetupData* setupData);
    DawUnit* dawUnit() const { return daw_; }
    MasterUnit* masterUnit() const { return master_; }
    OutputUnit* outputUnit() const { return output_; }
    HeadPhoneUnit* headPhoneUnit() const { return headPhone_; }

private:
    DawUnit* daw_;
    MasterUnit* master_;
    OutputUnit* output_;
    HeadPhoneUnit* headPhone_;
};

} // namespace qb::app
