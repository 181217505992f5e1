#pragma once
// What differs between the eight stand-in editor plug-ins: the effect, the device parameters
// its editor shows, and the class ids of the matching effect module. The build picks one
// with QB_FX_BUILD (0 channel strip, 1..4 amp models, 5..7 reverb types).

#include <vector>

#include "fxeditors/IQBEffect.h"

namespace qb::fxeditors {

enum class Family { kChannelEffect, kReverb };

struct StandInBuild {
    const char* name;
    Family family;
    int effectType; // channel effects: 0 channel strip, 1 amp; reverb: its type
    int ampModel; // -1 for none
    std::vector<int> addresses; // device parameter addresses, in the editor's and the state's order
    QBClassId classId;
    std::vector<QBClassId> presetClassIds;
};

const StandInBuild& standInBuild(int index);

} // namespace qb::fxeditors
