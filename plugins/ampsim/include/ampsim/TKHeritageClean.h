#pragma once
// The CLEAN module's plug-in core: the amp core running the CLEAN engine.

#include "ampsim/AmpModel.h"
#include "ampsim/AmpPluginCore.h"
#include "ampsim/VstTKHeritageClean.h"

namespace qb::ampsim {

struct TKHeritageCleanModel {
    using Engine = VstTKHeritageClean;
    static constexpr AmpModel kModel = AmpModel::kClean;
};

using TKHeritageCleanImp = AmpCoreImp<VstTKHeritageClean>;
using TKHeritageClean = AmpPluginCore<TKHeritageCleanModel>;

// The BYPASS parameter lies past the engine's plug-in controls (VOLUME .. DEPTH).
static_assert(ampModel(AmpModel::kClean).bypassIndex == VstTKHeritageClean::kDepth + 1);

} // namespace qb::ampsim
