// The DAW return strip: the shared strip controls on the DAW kinds (device channel 0) and the
// two meters of the DAW pair. Following the output it also routes the DAW meter to that mix.
#pragma once

#include "app/mixer/ChStripBase.h"

namespace qb::app {

class MeterController;

class DawUnit : public ChStripBase {
    Q_OBJECT
public:
    DawUnit(QWidget* parent, SetupData* setupData);

    MeterController* leftMeter() const { return left_; }
    MeterController* rightMeter() const { return right_; }

public Q_SLOTS:
    void slotOutputChannelChanged(int output);

private:
    MeterController* left_;
    MeterController* right_;
};

} // namespace qb::app
