#pragma once
// What differs between the eight editor plug-ins: the effect, the effect module they host (its
// description is compiled in, one family per plug-in), its class ids, and the parameter list
// of the earlier editors, whose presets are still read. QB_FX_BUILD picks the build (0 channel
// strip, 1..4 amp models, 5..7 reverb types), QB_FX_FAMILY the module family.

#include <vector>

#include "fxeditors/IQBEffect.h"

namespace qb::fxeditors {

enum class Family { kChannelEffect, kReverb };

struct StandInBuild {
    const char* name;
    Family family;
    int effectType; // channel effects: 0 channel strip, 1 amp; reverb: its type
    int ampModel; // -1 for none
    // The device addresses of the earlier editors' presets, in their chunk's order.
    std::vector<int> earlierAddresses;
    // The address whose change moves others on the device (the strip's morph position
    // sets the sections it blends): written first, as the effect writes a preset. -1: none.
    int leadingAddress;
    // The class id of the module build hosted for a single channel and for a stereo pair
    // (the mono and the stereo channel strip; the same id for the other effects).
    QBClassId singleClassId;
    QBClassId pairClassId;
};

// The build of this plug-in.
const StandInBuild& thisBuild();

// Makes the module's description the one of the build for a pair (true) or a single channel,
// with the module's editor and art installed. The framework keeps one description per
// library: call it only while no instance of the module exists. [main-thread]
void selectModuleBuild(bool pair);
// The build selected last (false before the first selection).
bool selectedModuleBuild();

// The unit of a parameter (by its id) where the effect's controller names none but its
// editor shows one; empty otherwise.
const char* extraUnit(unsigned id);

} // namespace qb::fxeditors
