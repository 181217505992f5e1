#pragma once
// The CRUNCH module's plug-in core: the amp core running the CRUNCH engine.

#include "ampsim/AmpModel.h"
#include "ampsim/AmpPluginCore.h"
#include "ampsim/VstTKHeritageCrunch.h"

namespace qb::ampsim {

struct TKHeritageCrunchModel {
    using Engine = VstTKHeritageCrunch;
    static constexpr AmpModel kModel = AmpModel::kCrunch;
};

using TKHeritageCrunchImp = AmpCoreImp<VstTKHeritageCrunch>;
using TKHeritageCrunch = AmpPluginCore<TKHeritageCrunchModel>;

// The BYPASS parameter lies past the engine's plug-in controls (TYPE .. OUTPUT).
static_assert(ampModel(AmpModel::kCrunch).bypassIndex == VstTKHeritageCrunch::kOutput + 1);

} // namespace qb::ampsim
