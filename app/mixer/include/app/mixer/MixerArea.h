// The input area of the mixer page: the two units of linked input strips.
#pragma once

#include "app/areas/BaseArea.h"

namespace qb::app {

class ChUnit;
class SetupData;

class MixerArea : public BaseArea {
    Q_OBJECT
public:
    MixerArea(QWidget* parent, SetupData* setupData);
    // Unit 0 (inputs 1 and 2) or 1 (inputs 3 and 4).
    ChUnit* unit(int index) const { return index == 0 ? first_ : second_; }

private:
    ChUnit* first_;
    ChUnit* second_;
};

} // namespace qb::app
